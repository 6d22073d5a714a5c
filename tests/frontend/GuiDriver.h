#pragma once
// Drives a running GUI from a repeating timer: answers modal widgets (message
// boxes are accepted and their texts kept; a custom handler may answer other
// dialogs) and runs a list of steps, each called until it returns true. A
// watchdog ends every event loop after a bounded time, so no test can hang.

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class GuiDriver {
 public:
  using Step = std::function<bool()>;

  explicit GuiDriver(int timeoutMs = 20000) : TimeoutMs(timeoutMs) {
    // Two timers: Qt does not re-enter a timer's handler, and a step may run a
    // nested loop (a message box) that the other timer must answer.
    QObject::connect(&Timer, &QTimer::timeout, [this] { Watch(); });
    QObject::connect(&StepTimer, &QTimer::timeout, [this] { NextStep(); });
  }

  void Then(Step step) { Steps.push_back(std::move(step)); }
  // Answers the active modal widget when it is not a message box; true when
  // it handled it.
  std::function<bool(QWidget*)> ModalHandler;

  // Starts the timer and runs the loop (or the given function, which runs
  // one); true when every step ran before the watchdog fired.
  template <class F>
  bool Run(F&& run) {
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
  void Watch() {
    if (Clock.elapsed() > TimeoutMs) {
      TimedOut = true;
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
      QCoreApplication::exit(1);
      return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
      if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        Boxes.push_back(box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" +
                        std::to_string(static_cast<int>(box->icon())));
        box->accept();
        return;
      }
      if (ModalHandler) ModalHandler(modal);
    }
  }

  void NextStep() {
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
  bool Busy = false;
};
