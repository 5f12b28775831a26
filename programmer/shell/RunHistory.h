// The window's side of the history server: sends the rows the server has
// not got on a thread of its own, so the window never waits for the
// network, and tells the window how many still wait.
//
// Guarantees:
//  - at most one send runs at a time; asking while one runs sends once
//    more after it, with the settings of the latest request;
//  - the send's result reaches the window on the window's own thread;
//  - the object waits for a send under way before it goes, so no send
//    outlives the window (a send ends by the server's connect timeout).
#pragma once

#include "HistoryRecorder.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <thread>

namespace fq::shell {

class RunHistory : public QObject {
  Q_OBJECT

 public:
  // How rows are sent; tests give their own.
  using Sender = std::function<history::SendOutcome(const history::HistoryRecorder&)>;

  explicit RunHistory(QObject* parent = nullptr);
  ~RunHistory() override;
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;

  void SetSender(Sender sender) { sender_ = std::move(sender); }

  // Starts sending through `recorder` when it has a server; nothing else.
  void SendWaiting(history::HistoryRecorder recorder);

  bool Sending() const { return sending_; }
  // As the last finished send left them.
  std::size_t Waiting() const { return waiting_; }
  const std::optional<std::string>& LastError() const { return error_; }
  // "History: 3 unsent" while rows wait, else empty.
  QString WaitingText() const;

 signals:
  // A send finished; Waiting() and LastError() tell how.
  void sendFinished();

 private:
  void Finished(const history::SendOutcome& outcome);

  Sender sender_;
  std::thread thread_;
  bool sending_ = false;
  std::optional<history::HistoryRecorder> again_;
  std::size_t waiting_ = 0;
  std::optional<std::string> error_;
};

}  // namespace fq::shell
