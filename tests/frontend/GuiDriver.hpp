#pragma once
// Drives a running GUI from a repeating timer: answers modal widgets (message
// boxes are accepted and their texts kept; a custom handler may answer other
// dialogs) and runs a list of steps, each called until it returns true. A
// watchdog ends every event loop after a bounded time, so no test can hang.

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Presses the button with this control id in a dialog.
inline void PressIn(QWidget* dialog, int id)
{
    if (auto* button =
            dialog->findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly))
        button->click();
}

// Chooses a file in a Qt file dialog and accepts it once the dialog has taken
// the selection in.
inline void ChooseFile(QWidget* modal, const QString& path)
{
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (dialog == nullptr) return;
    const QFileInfo info(path);
    dialog->setDirectory(info.absolutePath());
    // selectFile leaves the name field alone while it has the focus.
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(info.fileName());
    else
        dialog->selectFile(info.fileName());
    static_cast<QDialog*>(dialog)->accept();
}

class GuiDriver {
public:
    using Step = std::function<bool()>;

    explicit GuiDriver(int timeoutMs = 20000) : TimeoutMs(timeoutMs)
    {
        // Two timers: Qt does not re-enter a timer's handler, and a step may run a
        // nested loop (a message box) that the other timer must answer.
        QObject::connect(&Timer, &QTimer::timeout, [this] { Watch(); });
        QObject::connect(&StepTimer, &QTimer::timeout, [this] { NextStep(); });
    }

    void Then(Step step) { Steps.push_back(std::move(step)); }
    // Actions on the modal widgets other than message boxes, one per modal
    // widget as it comes up, in order. An action runs from its own zero timer,
    // so it may open a nested modal widget that the next action answers.
    void OnModal(std::function<void(QWidget*)> action)
    {
        ModalActions.push_back(std::move(action));
    }
    // The same for a modal widget that must bear this caption (a failed
    // expectation otherwise; the action runs all the same).
    void OnModal(const QString& caption, std::function<void(QWidget*)> action)
    {
        OnModal([caption, action = std::move(action)](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle().toStdString(), caption.toStdString());
            action(modal);
        });
    }
    // Presses the button with this id in the modal dialog with this caption.
    void Click(const QString& caption, int id)
    {
        OnModal(caption, [id](QWidget* modal) { PressIn(modal, id); });
    }
    bool ModalActionsDone() const { return ModalActions.empty(); }
    // What was left when the loop ended, for a failure message.
    std::string Left() const
    {
        return std::string(TimedOut ? "timed out; " : "") + std::to_string(Steps.size()) +
               " step(s) and " + std::to_string(ModalActions.size()) + " dialog answer(s) left";
    }

    // Starts the timer and runs the loop (or the given function, which runs
    // one); true when every step ran before the watchdog fired.
    template <class F> bool Run(F&& run)
    {
        Clock.start();
        Timer.start(10);
        StepTimer.start(10);
        run();
        Timer.stop();
        StepTimer.stop();
        return !TimedOut && Steps.empty();
    }

    std::vector<std::string> Boxes;  // "caption|text|icon"
    bool TimedOut = false;

private:
    void Watch()
    {
        if (Clock.elapsed() > TimeoutMs) {
            TimedOut = true;
            if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            QCoreApplication::exit(1);
            return;
        }
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                Boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString() +
                                "|" + std::to_string(static_cast<int>(box->icon())));
                box->accept();
                return;
            }
            if (ModalActions.empty()) return;
            for (const QPointer<QWidget>& busy : BusyModals)
                if (busy.data() == modal) return;
            auto action = ModalActions.front();
            ModalActions.pop_front();
            BusyModals.emplace_back(modal);
            QTimer::singleShot(0, [this, action, target = QPointer<QWidget>(modal)] {
                if (target) action(target.data());
                std::erase_if(BusyModals, [&](const QPointer<QWidget>& p) {
                    return p.data() == target.data() || p.isNull();
                });
            });
        }
    }

    void NextStep()
    {
        if (Busy || Steps.empty()) return;
        Busy = true;
        Step step = Steps.front();
        if (step()) Steps.pop_front();
        Busy = false;
    }

    int TimeoutMs;
    QTimer Timer;
    QTimer StepTimer;
    QElapsedTimer Clock;
    std::deque<Step> Steps;
    std::deque<std::function<void(QWidget*)>> ModalActions;
    std::vector<QPointer<QWidget>> BusyModals;
    bool Busy = false;
};
