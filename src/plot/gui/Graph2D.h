#pragma once

// Graph2D: the interactive two-axis plot control: the axes, then its owner's paint handlers;
// dragging, the wheel and the arrow keys move and scale the view, and its context menu saves a
// PNG or SVG picture. The arithmetic lives in TPlotView and PlotPainter.

#include "plot/Canvas.h"
#include "plot/PlotView.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

class QByteArray;
class QImage;
class QLineEdit;
class QMenu;
class QPainter;
class QTimer;

class Graph2D;
using TPaintHandler = std::function<void(Graph2D&)>;

// The picture formats a diagram is saved in.
enum class TPictureFormat { Png, Svg };

class Graph2D : public QWidget {
    Q_OBJECT
public:
    explicit Graph2D(QWidget* parent = nullptr);
    ~Graph2D() override;

    // Called in order after the axes on every paint, with the canvas ready (Canvas()).
    std::vector<TPaintHandler> PaintHandlers;
    // Called after every change of the visible window.
    std::function<void(Graph2D&)> OnViewChange;

    // The plot's state, its size kept equal to the widget's.
    TPlotView& View();
    std::vector<TAxis>& Axes() { return View().Axes; }

    double ViewLeft() { return View().ViewLeft(); }
    double ViewTop() { return View().ViewTop(); }
    double ViewRight() { return View().ViewRight(); }
    double ViewBottom() { return View().ViewBottom(); }
    // Sets the visible window (TPlotView::SetViewRect) and calls OnViewChange; no redraw.
    void SetViewRect(double x1, double y1, double x2, double y2);
    int32_t XToPixel(double x) { return View().XToPixel(x); }
    int32_t YToPixel(double y) { return View().YToPixel(y); }
    double PixelToX(int32_t px) { return View().PixelToX(px); }
    double PixelToY(int32_t py) { return View().PixelToY(py); }

    // Paints the whole plot anew; Qt paints it before it next waits for input.
    void Redraw();

    // The canvas while the plot paints (in a paint handler); raises std::logic_error outside.
    ICanvas& Canvas();
    // Pen and fill colour of the canvas := the colour of axis `index`.
    void UseAxisColor(std::size_t index);

    // The invisible field above the plot that takes the keyboard focus.
    QLineEdit* FocusHolder() const { return focusHolder_; }
    // The arrow-key repeat timer (40 ms); RepeatTick is what each of its ticks does.
    bool RepeatTimerActive() const;
    void RepeatTick();

    // The captions of the context menu's entries.
    static constexpr const char* SavePngCaption = "Als PNG speichern…";
    static constexpr const char* SaveSvgCaption = "Als SVG speichern…";
    // The diagram as a picture file: what the screen shows at the plot's present view and
    // size, axes, labels and paint handlers included, without the frame of the keyboard focus.
    // An error of a paint handler is raised here, and no picture comes out.
    QImage RenderImage();
    QByteArray PictureBytes(TPictureFormat format);
    // A context menu entry: asks the dialog service for the file name, asks before replacing a
    // file that exists ("Überschreiben", Yes/No) and writes the picture by the safe save of
    // documents. Raises the write error, which leaves the old file as it was.
    void SavePicture(TPictureFormat format);
    // The context menu with its two entries, new and owned by the caller. An entry chosen
    // saves the picture (SavePicture) once control is back in the event loop.
    QMenu* CreateContextMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TPlotView view_;
    QLineEdit* focusHolder_;
    QTimer* repeatTimer_;
    ICanvas* canvas_ = nullptr;
    std::exception_ptr paintError_;
    // A paint handler's error was raised and no paint has succeeded since.
    bool paintErrorShown_ = false;

    // Paints the plot: background, axes, paint handlers, and the focus frame when asked to.
    void Paint(ICanvas& canvas, bool focusFrame);
    // Paints onto a picture's painter; errors of the paint handlers are raised.
    void PaintPicture(QPainter& painter);
    void HandleKey(const QKeyEvent& event, bool down);
    void SyncRepeatTimer();
    void ReportAfterPainting(std::exception_ptr error);
};
