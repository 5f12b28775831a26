// A launcher window over a scratch folder and an in-memory "server": the
// window's downloads are answered from a table of URLs, on the worker
// thread the window runs them on, and every request is counted.
#pragma once

#include "CToolHarborDlg.h"
#include "Dialog.h"
#include "MessageService.h"
#include "TempDir.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace thapptest {

inline constexpr char kCatalogUrl[] = "https://tools.test/files/Download/Tools/tools_version.ini";

class FakeServer {
 public:
  void Serve(const std::string& url, std::string body);
  void Remove(const std::string& url);
  // Progress notifications (so far, total) sent before the body is written.
  void SetProgressSteps(std::vector<std::pair<std::uint64_t, std::uint64_t>> steps);
  // Runs on the worker thread while `url` is being fetched, with the
  // window's cancel flag; the fetch fails when the flag is set afterwards.
  void SetDuringTransfer(const std::string& url,
                         std::function<void(const std::atomic<bool>* cancel)> action);
  // The cap the window gave the last fetch of `url`.
  std::uint64_t Cap(const std::string& url) const;
  int Requests(const std::string& url) const;
  int TotalRequests() const;
  bool RanOffUiThread() const { return offUiThread_; }

  toolharbor::app::DownloadFn Function();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> requests_;
  std::map<std::string, std::function<void(const std::atomic<bool>*)>> during_;
  std::map<std::string, std::uint64_t> caps_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps_;
  std::thread::id uiThread_ = std::this_thread::get_id();
  std::atomic<bool> offUiThread_{true};
};

// A catalogue of two lines: Drives (Writer, Reader, Scope) and Sensors
// (Probe), every tool at version 2.0 with program bin/<name>.sh.
std::string SampleCatalog();
std::string ToolUrl(const std::string& tool);
std::string DescriptionUrl(const std::string& tool);
std::string ImageUrl(const std::string& tool);

std::string PngBytes(const QImage& image);
// A plain picture of one colour.
std::string SolidPng(int width, int height, QColor colour);

void WriteFile(const std::filesystem::path& file, const std::string& data);
// The names in a folder, hidden ones included, sorted.
QStringList ListFolder(const std::filesystem::path& folder);
// Makes the program of a version present on disk.
void InstallProgram(const std::filesystem::path& dataFolder, const std::string& line,
                    const std::string& tool, const std::string& version);

struct ZipItem {
  std::string name;
  std::string data;
  bool folder = false;
};
std::string ZipBytes(const std::vector<ZipItem>& items);

// The window with its server, message recorder and the texts it showed.
class LauncherFixture {
 public:
  LauncherFixture();
  ~LauncherFixture();

  // Serves the sample catalogue and every picture.
  void ServeSample();
  // Creates the window without running its start-up.
  void Create();
  // Creates the window unless that was done, and runs its start-up.
  toolharbor::app::StartupResult Start();
  // Shows the window and lets its first refresh run.
  void Show();
  void Settle();

  const std::filesystem::path& folder() const { return dir_.path(); }
  toolharbor::app::CToolHarborDlg& window() { return *window_; }
  template <typename T>
  T* Control(int id);
  QStringList ToolNames();
  QStringList VersionEntries();
  void SelectLine(int index);
  void SelectTool(int row);
  void SelectVersion(int index);

  FakeServer server;
  platform::RecordingMessageService messages;
  QStringList statusTexts;
  std::vector<std::filesystem::path> opened;

 private:
  fqtest::TempDir dir_;
  platform::ScopedMessageService scoped_{&messages};
  std::unique_ptr<toolharbor::app::CToolHarborDlg> window_;
};

}  // namespace thapptest

template <typename T>
T* thapptest::LauncherFixture::Control(int id) {
  return qobject_cast<T*>(platform::FindControl(window_.get(), id));
}
