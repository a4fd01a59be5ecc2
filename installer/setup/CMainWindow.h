#pragma once
// The background window: full screen behind the pages, with the product's caption, colour and
// background texts. It only paints.
#include "installer/logic/CSetupApp.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <vector>

namespace setup {

class CMainWindow : public QWidget {
    Q_OBJECT
public:
    // Makes one font per background text for a screen `screenWidth` pixels wide.
    CMainWindow(CSetupApp& app, int screenWidth);

    // Stores the colour and repaints at once; returns the previous colour.
    uint32_t SetBackgroundColour(uint32_t colour);
    // Shows the window over the whole work area, with its minimise box and no maximise box: a
    // window manager offers maximising any window it may resize, so the window keeps a fixed size
    // that, with the frame the window manager gives it, covers the area.
    void ShowCovering(const QRect& area);
    // Stops painting from the setup information, which the run is about to release.
    void DetachSetupInfo() { attached_ = false; }

    // Height in pixels (negative: character height) for a point size on a screen this wide.
    static int FontHeight(uint16_t pointSize, int screenWidth);
    // Position along one side of the client area, in ten-thousandths of its length.
    static int TextPosition(uint32_t edge, int clientLength);
    // Where a text of this size placed at `at` is drawn: moved left and up as far as needed to stay
    // whole inside the client area, never past its left or top edge.
    static QPoint KeptInside(QPoint at, QSize text, QSize client);
    // Where a text placed at `placed` is drawn (the upper-left corner of its line), kept whole
    // inside the client area by all it draws: slanted letters reach past their advance.
    static QPoint TextCorner(QPoint placed, const QFontMetrics& metrics, const QString& text, QSize client);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;  // minimised, it leaves its page on the screen
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CSetupApp& app_;
    uint32_t colour_ = 192 + 256 * 192 + 65536 * 192;
    std::vector<QFont> fonts_;
    bool attached_ = true;
    QRect area_;          // what the window covers with its frame
    bool fitted_ = false;  // its size allows for the frame

    void FitFrame();
};

QColor colourOf(uint32_t value);

}  // namespace setup
