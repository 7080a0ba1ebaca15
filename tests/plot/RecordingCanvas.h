#pragma once

// A canvas that records every drawing command with the colours in force, so that tests can
// check what a plot draws without a widget.

#include "plot/Canvas.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TDrawn {
    enum Kind { MoveTo, LineTo, SetPixel, FillRect, FrameRect, Polygon, Ellipse, TextOut };
    Kind What;
    // LineTo: the start and the end; rectangles and ellipses: the two corners; MoveTo and
    // SetPixel: the pixel; Polygon: the corners; TextOut: the top left corner.
    std::vector<TPixel> Points;
    TColor Pen;
    TColor Fill;
    TColor Text;
    TColor Color; // SetPixel
    std::string String;
};

class RecordingCanvas : public ICanvas {
public:
    void SetPenColor(TColor color) override { pen_ = color; }
    void SetFillColor(TColor color) override { fill_ = color; }
    void SetTextColor(TColor color) override { text_ = color; }
    TColor PenColor() const override { return pen_; }
    TColor FillColor() const override { return fill_; }
    TColor TextColor() const { return text_; }

    void MoveTo(int32_t x, int32_t y) override {
        position_ = {x, y};
        Add(TDrawn::MoveTo, {position_});
    }
    void LineTo(int32_t x, int32_t y) override {
        Add(TDrawn::LineTo, {position_, {x, y}});
        position_ = {x, y};
    }
    void SetPixel(int32_t x, int32_t y, TColor color) override {
        Add(TDrawn::SetPixel, {{x, y}}).Color = color;
    }
    void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        Add(TDrawn::FillRect, {{x1, y1}, {x2, y2}});
    }
    void FrameRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        Add(TDrawn::FrameRect, {{x1, y1}, {x2, y2}});
    }
    void Polygon(const std::vector<TPixel>& corners) override { Add(TDrawn::Polygon, corners); }
    void Ellipse(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        Add(TDrawn::Ellipse, {{x1, y1}, {x2, y2}});
    }
    void TextOut(int32_t x, int32_t y, const std::string& text) override {
        Add(TDrawn::TextOut, {{x, y}}).String = text;
    }

    // The commands of one kind, in order.
    std::vector<TDrawn> Of(TDrawn::Kind kind) const {
        std::vector<TDrawn> result;
        for (const TDrawn& drawn : Drawn) {
            if (drawn.What == kind)
                result.push_back(drawn);
        }
        return result;
    }
    // The pixels set with SetPixel, in order.
    std::vector<TPixel> Pixels() const {
        std::vector<TPixel> result;
        for (const TDrawn& drawn : Of(TDrawn::SetPixel))
            result.push_back(drawn.Points[0]);
        return result;
    }

    std::vector<TDrawn> Drawn;

private:
    TColor pen_ = ColorBlack;
    TColor fill_ = ColorWhite;
    TColor text_ = ColorBlack;
    TPixel position_;

    TDrawn& Add(TDrawn::Kind kind, std::vector<TPixel> points) {
        Drawn.push_back({kind, std::move(points), pen_, fill_, text_, {}, {}});
        return Drawn.back();
    }
};
