#pragma once
// "Progress": the modal dialog inside which the installation runs. While the run lasts only the
// Cancel button's input is let through between files; other input waits, in its order, until the
// run has ended. The bar shows the stored bytes read. It is owned by the background window, so it
// stays in front of it.
#include "installer/logic/CInstallEngine.h"
#include "installer/logic/CSetupApp.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

namespace setup {

class CProgressDialog : public QDialog {
    Q_OBJECT
public:
    CProgressDialog(CSetupApp& app, CInstallEngine& engine, QWidget* owner = nullptr);

    int Result() const { return result_; }
    // The file line and the bar show the run's state at most ShowIntervalMs late; the bar at
    // once when all is read, and both before a box opens over the dialog (ShowPending(true)).
    // A file of LongFileBytes or more is named at once: the run calls nothing back while it
    // decompresses and copies it, so a name held back would stand for the file before it.
    void ShowFile(std::string_view destination, uint64_t size = 0);
    // Handles whatever was uncovered meanwhile; input stays queued.
    void AdvanceProgress(uint64_t done, uint64_t total);
    void ShowPending(bool now);
    // Delivers what is pending for the Cancel button only; true when it was pressed since.
    bool PumpCancelMessages();
    // Input held back during the run, not yet delivered.
    std::size_t HeldInputCount() const { return held_.size(); }

    static constexpr int ShowIntervalMs = 50;
    static constexpr uint64_t LongFileBytes = uint64_t(4) << 20;
    static constexpr QRect BarRect{QPoint(16, 96), QPoint(503, 115)};  // left 16, top 96, right 504, bottom 116

protected:
    void showEvent(QShowEvent* event) override;
    void customEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;  // Cancel and Escape set the cancel flag only
    void accept() override;  // OK, once the run has ended
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DrawProgressBar(QPainter& painter);
    bool ReachesCancel(QObject* watched, QEvent* event) const;
    // Handles what is pending: painting and Cancel's input; other input is held.
    void DeliverCancelInput();
    // Hands the held input to its windows, in the order it came.
    void ReleaseHeldInput();

    struct HeldInput {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    CSetupApp& app_;
    CInstallEngine& engine_;
    std::vector<HeldInput> held_;
    QLabel* status_;
    QLabel* file_;
    QPushButton* cancel_;
    QPushButton* ok_;
    QElapsedTimer lastShown_;  // since the file line or the bar was last redrawn
    std::string pendingFile_;
    bool fileChanged_ = false;
    bool barChanged_ = false;
    uint64_t done_ = 0;
    uint64_t total_ = 0;
    bool cancelPressed_ = false;
    bool started_ = false;
    bool finished_ = false;
    int result_ = 2;
};

}  // namespace setup
