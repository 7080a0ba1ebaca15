#include "plot/gui/Graph2D.h"

#include "files/SafeFile.h"
#include "foundation/Services.h"
#include "plot/PlotPainter.h"
#include "plot/gui/QtCanvas.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QSvgGenerator>
#include <QTimer>
#include <QWheelEvent>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr int kRepeatInterval = 40; // ms
// The focus holder lies this far above the plot, outside what is shown.
constexpr int kFocusHolderOffset = 100;

// The key as the plot knows it: the arrow keys, and Other for every other key.
TKey PlotKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return TKey::Left;
    case Qt::Key_Up:
        return TKey::Up;
    case Qt::Key_Right:
        return TKey::Right;
    case Qt::Key_Down:
        return TKey::Down;
    default:
        return TKey::Other;
    }
}

// The modifier state after the event. Whether the press or release of a modifier key itself
// counts in the event's modifiers differs between platforms, so the key decides for itself.
TModifiers ModifiersOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    TModifiers result{modifiers.testFlag(Qt::ShiftModifier),
                      modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::AltModifier)};
    const bool pressed = event.type() == QEvent::KeyPress;
    switch (event.key()) {
    case Qt::Key_Shift:
        result.Shift = pressed;
        break;
    case Qt::Key_Control:
        result.Ctrl = pressed;
        break;
    case Qt::Key_Alt:
        result.Alt = pressed;
        break;
    default:
        break;
    }
    return result;
}

// The SVG generator gives the picture's width and height in millimetres, which viewers turn
// back into pixels at differing resolutions; in plain numbers (pixels) every viewer shows the
// picture at the plot's size.
QByteArray SizeInPixels(QByteArray svg, const QSize& size) {
    const qsizetype root = svg.indexOf("<svg");
    qsizetype rootEnd = root < 0 ? -1 : svg.indexOf('>', root);
    for (const auto& [name, pixels] : {std::pair{QByteArray(" width=\""), size.width()},
                                       std::pair{QByteArray(" height=\""), size.height()}}) {
        const qsizetype start = root < 0 ? -1 : svg.indexOf(name, root);
        if (start < 0 || start > rootEnd)
            continue;
        const qsizetype valueStart = start + name.size();
        const qsizetype valueEnd = svg.indexOf('"', valueStart);
        if (valueEnd < 0 || valueEnd > rootEnd)
            continue;
        const QByteArray value = QByteArray::number(pixels);
        svg.replace(valueStart, valueEnd - valueStart, value);
        rootEnd = svg.indexOf('>', root);
    }
    return svg;
}

TColor TooltipBackground() {
    return FromQColor(QApplication::palette().color(QPalette::ToolTipBase));
}

} // namespace

Graph2D::Graph2D(QWidget* parent)
    : QWidget(parent), focusHolder_(new QLineEdit(this)), repeatTimer_(new QTimer(this)) {
    // Every pixel is painted, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    focusHolder_->setReadOnly(true);
    focusHolder_->move(0, -kFocusHolderOffset);
    focusHolder_->installEventFilter(this);
    repeatTimer_->setInterval(kRepeatInterval);
    connect(repeatTimer_, &QTimer::timeout, this, &Graph2D::RepeatTick);
    view_.OnViewChange = [this] {
        if (OnViewChange)
            OnViewChange(*this);
    };
}

Graph2D::~Graph2D() {
    // The focus holder outlives this part of the plot and may still lose its focus.
    focusHolder_->removeEventFilter(this);
}

TPlotView& Graph2D::View() {
    // A hidden widget gets its resize event only when shown; its size is right at once.
    view_.SetSize(width(), height());
    return view_;
}

void Graph2D::SetViewRect(double x1, double y1, double x2, double y2) {
    View().SetViewRect(x1, y1, x2, y2);
}

void Graph2D::Redraw() {
    update();
}

ICanvas& Graph2D::Canvas() {
    if (!canvas_)
        throw std::logic_error("Graph2D::Canvas outside of painting");
    return *canvas_;
}

void Graph2D::UseAxisColor(std::size_t index) {
    ::UseAxisColor(View(), Canvas(), index);
}

bool Graph2D::RepeatTimerActive() const {
    return repeatTimer_->isActive();
}

void Graph2D::RepeatTick() {
    if (View().RepeatTick())
        Redraw();
    SyncRepeatTimer();
}

void Graph2D::Paint(ICanvas& canvas, bool focusFrame) {
    const TPlotView& view = View();
    const TColor background = TooltipBackground();
    PaintBackground(view, canvas, background);
    for (const TAxis& axis : view.Axes)
        PaintAxis(view, axis, canvas, background);
    // By index: a handler may add or remove handlers. A handler's error is raised (and so
    // shown) only the first time the plot fails after painting without one; after that it goes
    // to the standard error output and the other handlers paint, until a paint succeeds again.
    // A plot that keeps failing on every repaint would otherwise open a dialog after every
    // dialog.
    bool failed = false;
    for (std::size_t i = 0; i < PaintHandlers.size(); ++i) {
        const TPaintHandler handler = PaintHandlers[i];
        if (!handler)
            continue;
        try {
            handler(*this);
        } catch (const std::exception& error) {
            failed = true;
            if (!paintErrorShown_) {
                paintErrorShown_ = true;
                throw;
            }
            std::fprintf(stderr, "%s\n", ErrorDialogText(error.what()).c_str());
        }
    }
    if (!failed)
        paintErrorShown_ = false;
    if (focusFrame && focusHolder_->hasFocus())
        PaintFocusFrame(view, canvas);
}

void Graph2D::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    QtCanvas canvas(painter);
    canvas_ = &canvas;
    try {
        Paint(canvas, true);
    } catch (...) {
        ReportAfterPainting(std::current_exception());
    }
    canvas_ = nullptr;
}

void Graph2D::ReportAfterPainting(std::exception_ptr error) {
    // Raised again from a queued call once painting is over, so that it reaches the
    // application's error net outside of a paint event, where a modal dialog may open. A
    // plot that fails on every paint reports once per failed round, not once per paint.
    if (paintError_)
        return;
    paintError_ = std::move(error);
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::exception_ptr pending = std::exchange(paintError_, nullptr);
            if (pending)
                std::rethrow_exception(pending);
        },
        Qt::QueuedConnection);
}

void Graph2D::PaintPicture(QPainter& painter) {
    // The font in pixels, as on the screen, whatever resolution the picture has.
    QFont pictureFont = font();
    pictureFont.setPixelSize(QFontInfo(font()).pixelSize());
    painter.setFont(pictureFont);
    QtCanvas canvas(painter);
    canvas_ = &canvas;
    try {
        // The frame of the keyboard focus belongs to the control, not to the diagram.
        Paint(canvas, false);
    } catch (...) {
        canvas_ = nullptr;
        throw;
    }
    canvas_ = nullptr;
}

QImage Graph2D::RenderImage() {
    QImage image(size(), QImage::Format_RGB32);
    QPainter painter(&image);
    PaintPicture(painter);
    return image;
}

QByteArray Graph2D::PictureBytes(TPictureFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == TPictureFormat::Png) {
        if (!RenderImage().save(&buffer, "PNG"))
            throw std::runtime_error("Das Bild kann nicht als PNG kodiert werden.");
        return bytes;
    }
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size());
    generator.setViewBox(QRect(QPoint(0, 0), size()));
    generator.setTitle(QStringLiteral("Diagramm"));
    generator.setDescription(QStringLiteral("Verkehrsmessung"));
    {
        QPainter painter;
        if (!painter.begin(&generator))
            throw std::runtime_error("Das Bild kann nicht als SVG kodiert werden.");
        PaintPicture(painter);
    }
    return SizeInPixels(bytes, size());
}

void Graph2D::SavePicture(TPictureFormat format) {
    std::string fileName = format == TPictureFormat::Png ? "Diagramm.png" : "Diagramm.svg";
    if (!ChooseFileToWrite(fileName))
        return;
    const QByteArray bytes = PictureBytes(format);
    WriteFileBytes(fileName,
                   std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

QMenu* Graph2D::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* png = menu->addAction(QString::fromUtf8(SavePngCaption));
    QAction* svg = menu->addAction(QString::fromUtf8(SaveSvgCaption));
    // Queued: the picture is saved once the menu has closed, from the event loop, where the
    // dialogs may open and an error reaches the error net, and not from inside the menu.
    connect(
        png, &QAction::triggered, this, [this] { SavePicture(TPictureFormat::Png); },
        Qt::QueuedConnection);
    connect(
        svg, &QAction::triggered, this, [this] { SavePicture(TPictureFormat::Svg); },
        Qt::QueuedConnection);
    return menu;
}

void Graph2D::contextMenuEvent(QContextMenuEvent* event) {
    // The menu takes the release of the button that opened it; the plot must not go on
    // dragging once it has gone.
    View().MouseUp();
    const std::unique_ptr<QMenu> menu(CreateContextMenu(nullptr));
    menu->exec(event->globalPos());
}

void Graph2D::mousePressEvent(QMouseEvent* event) {
    focusHolder_->setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    View().MouseDown(at.x(), at.y());
}

void Graph2D::mouseReleaseEvent(QMouseEvent*) {
    View().MouseUp();
}

void Graph2D::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (View().MouseMove(at.x(), at.y()))
        Redraw();
}

void Graph2D::wheelEvent(QWheelEvent* event) {
    // Only the vertical wheel zooms; 120 per notch, positive away from the user.
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    if (View().Wheel(delta, at.x(), at.y()))
        Redraw();
    event->accept();
}

// Other keys than the arrows pass on to the window after the plot has noted them.
void Graph2D::keyPressEvent(QKeyEvent* event) {
    HandleKey(*event, true);
    if (PlotKey(event->key()) == TKey::Other)
        event->ignore();
}

void Graph2D::keyReleaseEvent(QKeyEvent* event) {
    HandleKey(*event, false);
    if (PlotKey(event->key()) == TKey::Other)
        event->ignore();
}

bool Graph2D::eventFilter(QObject* watched, QEvent* event) {
    if (watched == focusHolder_) {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            HandleKey(key, event->type() == QEvent::KeyPress);
            // The arrow keys belong to the plot; other keys go on to the field, so that Tab
            // still moves the focus on.
            return PlotKey(key.key()) != TKey::Other;
        }
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            Redraw();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Graph2D::HandleKey(const QKeyEvent& event, bool down) {
    if (down) {
        View().KeyDown(PlotKey(event.key()), ModifiersOf(event));
        SyncRepeatTimer();
    } else if (!event.isAutoRepeat()) {
        // A held key repeats as release and press pairs; the key stays down until the real
        // release.
        View().KeyUp(PlotKey(event.key()), ModifiersOf(event));
    }
}

void Graph2D::SyncRepeatTimer() {
    if (view_.RepeatTimerOn() && !repeatTimer_->isActive())
        repeatTimer_->start();
    else if (!view_.RepeatTimerOn() && repeatTimer_->isActive())
        repeatTimer_->stop();
}
