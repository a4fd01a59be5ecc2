/*
 * Paints the full-screen background window: its colour, then each background text in its own font,
 * colour and place, scaled to the client area and kept inside it. The constructor builds one font
 * per text in the same order, so painting pairs texts and fonts by index. ShowCovering sizes the
 * window to the work area, and FitFrame, called from the move and resize events, shrinks it once
 * by the frame the window manager adds.
 */
#include "installer/setup/CMainWindow.h"

#include "installer/setup/SetupResources.h"
#include "installer/setup/WindowBoxes.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace setup {

// The low byte is red, the next green and the third blue; the top byte is ignored.
QColor colourOf(uint32_t value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

int CMainWindow::FontHeight(uint16_t pointSize, int screenWidth) {
    // Example: point size 12 on a screen 851 wide gives base -16, and -16 + 0.5 truncated is -15;
    // the result is zero or negative for any non-negative width.
    const int base = -(pointSize + pointSize / 3);
    return static_cast<int>(std::trunc(double(screenWidth) * base / 851.0 + 0.5));
}

int CMainWindow::TextPosition(uint32_t edge, int clientLength) {
    // Example: edge 2500 on a length of 800 gives 200; the uint16_t cast keeps the result between
    // 0 and 65535.
    return static_cast<uint16_t>(static_cast<long long>(std::trunc(double(edge) * clientLength / 10000.0 + 0.5)));
}

QPoint CMainWindow::KeptInside(QPoint at, QSize text, QSize client) {
    return {std::max(0, std::min(at.x(), client.width() - text.width())),
            std::max(0, std::min(at.y(), client.height() - text.height()))};
}

QPoint CMainWindow::TextCorner(QPoint placed, const QFontMetrics& metrics, const QString& text, QSize client) {
    const QRect extent = QRect(0, 0, metrics.horizontalAdvance(text), metrics.height())
                             .united(metrics.boundingRect(text).translated(0, metrics.ascent()));
    // The extent joins the advance box with the glyph bounds, moved down by the ascent because
    // those bounds are measured from the baseline. Its corner can be negative where letters
    // overhang, so the extent is kept inside the client area and that offset is taken off again.
    return KeptInside(placed + extent.topLeft(), extent.size(), client) - extent.topLeft();
}

CMainWindow::CMainWindow(CSetupApp& app, int screenWidth) : QWidget(nullptr), app_(app) {
    setObjectName(QStringLiteral("CMainWindow"));
    for (const auto& text : app.info().backgroundTexts) {
        // The face name of a font description holds 31 characters.
        QFont font(QString::fromLocal8Bit(text.faceName.substr(0, 31).c_str()));
        // FontHeight is negative, so its magnitude is used, never below one pixel.
        font.setPixelSize(std::max(1, std::abs(FontHeight(text.pointSize, screenWidth))));
        font.setWeight(text.bold ? QFont::Bold : QFont::Normal);
        font.setItalic(text.italic != 0);
        font.setUnderline(text.underline != 0);
        fonts_.push_back(font);
    }
    // A caption, a system menu and a minimise box; no maximise box (ShowCovering) and no sizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(LoadSetupIcon(ProgramIconId));
    // paintEvent fills the whole rectangle first, so Qt need not clear it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

uint32_t CMainWindow::SetBackgroundColour(uint32_t colour) {
    uint32_t previous = colour_;
    colour_ = colour;
    repaint();
    return previous;
}

void CMainWindow::ShowCovering(const QRect& area) {
    area_ = area;
    // Cleared so that FitFrame shrinks the new size once the frame is known.
    fitted_ = false;
    setFixedSize(area.size());
    move(area.topLeft());
    show();
}

// Once the window manager has framed the window, the frame is taken off its size, so that frame
// and window together cover the area as a maximised window does.
void CMainWindow::FitFrame() {
    if (area_.isNull() || fitted_ || !isVisible()) return;
    const QRect frame = frameGeometry(), client = geometry();
    // Equal rectangles mean there is no frame yet; a later move or resize tries again.
    if (frame == client) return;
    // Set before resizing, because setFixedSize and move raise the events that call this again.
    fitted_ = true;
    // Example: a 1024 by 768 area with a frame 8 pixels wider and 30 taller gives 1016 by 738.
    setFixedSize(std::max(1, area_.width() - (frame.width() - client.width())),
                 std::max(1, area_.height() - (frame.height() - client.height())));
    move(area_.topLeft());
}

void CMainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitFrame();
}

void CMainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FitFrame();
}

void CMainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) LeaveOwnedWindowsShown(*this, isMinimized());
}

void CMainWindow::closeEvent(QCloseEvent* event) {
    // The run closes it; the user cannot.
    event->ignore();
}

void CMainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), colourOf(colour_));
    // After DetachSetupInfo, or without setup information, only the colour is drawn.
    if (!attached_ || !app_.setupInfo) return;
    const auto& texts = app_.info().backgroundTexts;
    for (std::size_t i = 0; i < texts.size() && i < fonts_.size(); ++i) {
        p.setFont(fonts_[i]);
        p.setPen(colourOf(texts[i].colour));
        const QString text = QString::fromLocal8Bit(app_.ExpandVariables(texts[i].text).c_str());
        const QFontMetrics metrics = p.fontMetrics();
        const QPoint at = TextCorner({TextPosition(texts[i].left, width()), TextPosition(texts[i].top, height())},
                                     metrics, text, size());
        // drawText takes the baseline, so the ascent is added to the line's top.
        p.drawText(at.x(), at.y() + metrics.ascent(), text);
    }
}

}  // namespace setup
