/*
 * Runs one send at a time on a worker thread and reports back through the event loop. SendWaiting
 * starts the worker or parks the request in again_, and Finished stores the outcome and starts the
 * parked one. The worker touches no result fields itself, so they need no lock.
 */
#include "RunHistory.h"

#include "Texts.h"

#include <exception>

namespace fq::shell {

RunHistory::RunHistory(QObject* parent)
    : QObject(parent),
      sender_([](const history::HistoryRecorder& recorder) { return recorder.SendWaiting(); }) {}

RunHistory::~RunHistory() {
  // Its result, if posted meanwhile, goes with this object unread.
  if (thread_.joinable())
    thread_.join();
}

void RunHistory::SendWaiting(history::HistoryRecorder recorder) {
  if (!recorder.HasServer())
    return;
  if (sending_) {
    again_ = std::move(recorder);
    return;
  }
  sending_ = true;
  thread_ = std::thread([this, send = sender_, recorder = std::move(recorder)] {
    history::SendOutcome outcome;
    try {
      outcome = send(recorder);
    } catch (const std::exception& error) {
      outcome.error = error.what();
    }
    // Posting is the worker's last step, so the join in Finished hardly waits.
    QMetaObject::invokeMethod(
        this, [this, outcome] { Finished(outcome); }, Qt::QueuedConnection);
  });
}

void RunHistory::Finished(const history::SendOutcome& outcome) {
  // Joining must come before the next SendWaiting: assigning to a std::thread that is still
  // joinable ends the program.
  thread_.join();
  sending_ = false;
  waiting_ = outcome.waiting;
  error_ = outcome.error;
  emit sendFinished();
  if (again_) {
    history::HistoryRecorder next = std::move(*again_);
    again_.reset();
    SendWaiting(std::move(next));
  }
}

QString RunHistory::WaitingText() const {
  if (waiting_ == 0)
    return QString();
  return QString::fromStdString(texts::KeyText(texts::RunResultTexts, texts::kRunRowsWaiting))
      .arg(static_cast<qulonglong>(waiting_));
}

}  // namespace fq::shell
