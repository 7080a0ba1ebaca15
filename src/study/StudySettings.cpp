/*
 * Holds a study's settings and moves them between memory, typed text and an XML element under the
 * route. Values set by a caller are checked first and refused with StudyError unless finite and
 * above zero, whereas loading replaces an unusable stored value by its default or skips the entry,
 * so a bad number in the document does not stop the load. StudySettingsOfRoute and
 * StoreStudySettings are the two ends of the path through the route, and settings at their
 * defaults leave no element there.
 */
#include "study/StudySettings.h"

#include "foundation/DocumentLayout.h"
#include "numerics/NumberText.h"
#include "numerics/ParseNumber.h"
#include "xml/XmlNodeCast.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Infinity is above zero too, so the comparison alone would let it through; NaN, zero and
// negatives fail as well.
bool IsPositive(double value) {
    return std::isfinite(value) && value > 0;
}

// A stored number; a text that is none, or a value that is not positive, gives `fallback`.
double StoredPositive(const XML::TElement& element, const char* attribute, double fallback) {
    const std::string text = element.GetAttribute(attribute);
    double value = fallback;
    try {
        value = ParseNumber(text, fallback);
    } catch (const ConversionError&) {
        return fallback;
    }
    return IsPositive(value) ? value : fallback;
}

// The whole text must be a number from 0 up: "12" gives 12, while "12a", " 12", "+12", "-1" and
// "3000000000" (beyond int32_t) give nothing.
std::optional<int32_t> StoredIndex(const std::string& text) {
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

bool TStudySettings::IsLeftOut(int32_t index, const std::string& title) const {
    return std::find(LeftOut.begin(), LeftOut.end(), TStudyRunKey{index, title}) != LeftOut.end();
}

void TStudySettings::SetLeftOut(int32_t index, const std::string& title, bool leftOut) {
    const TStudyRunKey key{index, title};
    const auto found = std::find(LeftOut.begin(), LeftOut.end(), key);
    // Setting a state the run already has changes nothing, so a key is added at most once and a
    // single erase is enough to remove it.
    if (leftOut && found == LeftOut.end())
        LeftOut.push_back(key);
    else if (!leftOut && found != LeftOut.end())
        LeftOut.erase(found);
}

// The direction counts: a speed set from A to B is not found for B to A.
std::optional<double> TStudySettings::ReferenceSpeed(const std::string& from,
                                                     const std::string& to) const {
    for (const TReferenceSpeed& reference : ReferenceSpeeds)
        if (reference.From == from && reference.To == to)
            return reference.Speed;
    return std::nullopt;
}

// Keeps one entry per ordered pair: a speed replaces the pair's entry or adds one, and no speed
// removes it.
void TStudySettings::SetReferenceSpeed(const std::string& from, const std::string& to,
                                       std::optional<double> speed) {
    // Checked before the list is touched, so a refused speed leaves the earlier one in place.
    if (speed && !IsPositive(*speed))
        throw StudyError(std::string(ReferenceSpeedFault) + ": " + FormatFloat(*speed));
    const auto found =
        std::find_if(ReferenceSpeeds.begin(), ReferenceSpeeds.end(),
                     [&](const TReferenceSpeed& r) { return r.From == from && r.To == to; });
    if (!speed) {
        if (found != ReferenceSpeeds.end())
            ReferenceSpeeds.erase(found);
    } else if (found != ReferenceSpeeds.end()) {
        found->Speed = *speed;
    } else {
        ReferenceSpeeds.push_back({from, to, *speed});
    }
}

void TStudySettings::SetStopThreshold(double kmh) {
    if (!IsPositive(kmh))
        throw StudyError(std::string(StopThresholdFault) + ": " + FormatFloat(kmh));
    StopThreshold = kmh;
}

void TStudySettings::SetErrorMargin(double kmh) {
    if (!IsPositive(kmh))
        throw StudyError(std::string(ErrorMarginFault) + ": " + FormatFloat(kmh));
    ErrorMargin = kmh;
}

std::unique_ptr<XML::TElement> TStudySettings::SaveToXML() const {
    namespace L = DocumentLayout;
    std::unique_ptr<XML::TElement> element = XML::TElement::Create();
    element->name = L::StudyElement;
    element->SetAttribute(L::StopAttribute, FormatFloat(StopThreshold));
    element->SetAttribute(L::ErrorAttribute, FormatFloat(ErrorMargin));
    for (const TStudyRunKey& run : LeftOut) {
        // The tree owns the child; the pointer only serves to fill it in.
        XML::TElement* child = element->AppendChild(XML::TElement::Create());
        child->name = L::LeftOutRunElement;
        child->SetAttribute(L::IndexAttribute, std::to_string(run.Index));
        // An empty value would remove the attribute; reading gives "" for a missing one all the
        // same.
        child->SetAttribute(L::TitleAttribute, run.Title);
    }
    for (const TReferenceSpeed& reference : ReferenceSpeeds) {
        XML::TElement* child = element->AppendChild(XML::TElement::Create());
        child->name = L::ReferenceSpeedElement;
        child->SetAttribute(L::FromAttribute, reference.From);
        child->SetAttribute(L::ToAttribute, reference.To);
        child->SetAttribute(L::SpeedAttribute, FormatFloat(reference.Speed));
    }
    return element;
}

// Starts from the defaults, so nothing of the earlier settings survives, even when the element has
// another name.
void TStudySettings::LoadFromXML(const XML::TElement& element) {
    namespace L = DocumentLayout;
    *this = TStudySettings{};
    if (element.name.str() != L::StudyElement)
        return;
    StopThreshold = StoredPositive(element, L::StopAttribute, DefaultStopThreshold);
    ErrorMargin = StoredPositive(element, L::ErrorAttribute, DefaultErrorMargin);
    for (const std::unique_ptr<XML::TNode>& node : element.children) {
        const XML::TElement* child = AsElement(node.get());
        if (child == nullptr)
            continue;
        if (child->name.str() == L::LeftOutRunElement) {
            if (const auto index = StoredIndex(child->GetAttribute(L::IndexAttribute)))
                SetLeftOut(*index, child->GetAttribute(L::TitleAttribute), true);
        } else if (child->name.str() == L::ReferenceSpeedElement) {
            // Zero can't be a valid speed, so as the fallback it marks an entry to skip. If a pair
            // is stored twice, say with 80 and then 90, the later 90 stays.
            const double speed = StoredPositive(*child, L::SpeedAttribute, 0);
            if (speed > 0)
                SetReferenceSpeed(child->GetAttribute(L::FromAttribute),
                                  child->GetAttribute(L::ToAttribute), speed);
        }
    }
}

// Takes a decimal comma or point: "12,5" gives 12.5, but "1.234,5" becomes "1.234.5", stops at the
// second point and is refused. The message quotes the text as typed.
double PositiveSettingNumber(const std::string& text, const char* fault) {
    std::string normalized = text;
    std::replace(normalized.begin(), normalized.end(), ',', '.');
    double value = 0;
    const char* end = normalized.data() + normalized.size();
    const auto [stop, error] = std::from_chars(normalized.data(), end, value);
    // The range check also catches "inf" and "nan", which from_chars reads as numbers.
    if (normalized.empty() || error != std::errc() || stop != end || !IsPositive(value))
        throw StudyError(std::string(fault) + ": \"" + text + "\"");
    return value;
}

TStudySettings StudySettingsOfRoute(const XML::TElement& route) {
    TStudySettings settings;
    if (const XML::TElement* element = route.FindChild(DocumentLayout::StudyElement, 0))
        settings.LoadFromXML(*element);
    return settings;
}

void StoreStudySettings(XML::TElement& route, const TStudySettings& settings) {
    XML::TElement* stored = route.FindChild(DocumentLayout::StudyElement, 0);
    if (settings.IsDefault()) {
        if (stored != nullptr)
            route.RemoveChild(stored);
        return;
    }
    // Built in full before the route's element is changed, so an exception while saving leaves
    // that element as it was.
    std::unique_ptr<XML::TElement> fresh = settings.SaveToXML();
    if (stored == nullptr) {
        route.AppendChild(std::move(fresh));
        return;
    }
    // In place, so the element keeps its position among the route's children.
    stored->attributes = fresh->attributes;
    // The old entries must go first, or runs and speeds since removed would come back at the next
    // load.
    stored->ClearChildren();
    // Taking the front child each time hands its ownership over, keeps the order and empties the
    // list, which ends the loop.
    while (!fresh->children.empty())
        stored->AppendChild(fresh->RemoveChild(fresh->children.front().get()));
}
