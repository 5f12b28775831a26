/*
 * Gives launcher tests a window whose downloads, files and messages stay under the test's control.
 * A test fills the tables of FakeServer, Create() hands the window the function made from them,
 * and that function answers each fetch on whatever thread calls it. The tables are shared by the
 * test's thread and that caller, so they are read and written under one mutex. Start() has to come
 * before Show() unless Create() was called, and Settle() lets queued window work run before a test
 * looks at the controls.
 */
#include "LauncherTestFixture.h"

#include "LauncherLayout.h"

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QListWidget>

#include <fstream>
#include <sstream>

#include <zip.h>

namespace thapptest {

// A body already served under the URL is replaced, so a test can call ServeSample() first and then
// put its own catalogue in place.
void FakeServer::Serve(const std::string& url, std::string body) {
  std::lock_guard lock(mutex_);
  bodies_[url] = std::move(body);
}

// Later fetches of the URL fail, but Function() still counts them, so retries stay visible to a
// test.
void FakeServer::Remove(const std::string& url) {
  std::lock_guard lock(mutex_);
  bodies_.erase(url);
}

void FakeServer::SetProgressSteps(std::vector<std::pair<std::uint64_t, std::uint64_t>> steps) {
  std::lock_guard lock(mutex_);
  steps_ = std::move(steps);
}

// The action is called without the mutex held, so it may block for as long as a test likes while
// Requests() and Serve() stay usable.
void FakeServer::SetDuringTransfer(const std::string& url,
                                   std::function<void(const std::atomic<bool>*)> action) {
  std::lock_guard lock(mutex_);
  during_[url] = std::move(action);
}

// A URL that was not fetched gives 0, so a result above 0 shows both that a fetch took place and
// that it carried a limit.
std::uint64_t FakeServer::Cap(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = caps_.find(url);
  return it == caps_.end() ? 0 : it->second;
}

int FakeServer::Requests(const std::string& url) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(url);
  return it == requests_.end() ? 0 : it->second;
}

int FakeServer::TotalRequests() const {
  std::lock_guard lock(mutex_);
  int total = 0;
  for (const auto& [url, count] : requests_)
    total += count;
  return total;
}

// The returned function keeps a pointer to this server, so the server must outlive the window that
// holds it. The fixture's destructor sees to that by destroying the window first.
toolharbor::app::DownloadFn FakeServer::Function() {
  return [this](const std::string& url, const std::filesystem::path& file,
                const toolharbor::ProgressFn& progress, const toolharbor::DownloadLimits& limits) {
    // uiThread_ is the thread that constructed the server. The flag starts true and is only ever
    // cleared, so a single fetch on that thread settles the answer of RanOffUiThread().
    if (std::this_thread::get_id() == uiThread_)
      offUiThread_ = false;
    std::function<void(const std::atomic<bool>*)> during;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
    std::string body;
    bool found = false;
    {
      // Everything the fetch needs is copied under the lock, and the lock ends with this block.
      // Holding it during the callbacks below would block a test that asks for a count while its
      // action is waiting.
      std::lock_guard lock(mutex_);
      ++requests_[url];
      caps_[url] = limits.maxBytes;
      steps = steps_;
      if (auto it = during_.find(url); it != during_.end())
        during = it->second;
      if (auto it = bodies_.find(url); it != bodies_.end()) {
        body = it->second;
        found = true;
      }
    }
    for (const auto& [soFar, total] : steps)
      progress(soFar, total, url);
    if (during)
      during(limits.cancel);
    // The flag is looked at after the action, so an action that waits for a cancel makes the fetch
    // fail. An unserved URL fails here too, after its progress steps and action have run, and no
    // file is written.
    if (!found || (limits.cancel != nullptr && limits.cancel->load()))
      return false;
    WriteFile(file, body);
    return true;
  };
}

std::string ToolUrl(const std::string& tool) {
  return "https://tools.test/zip/" + tool + ".zip";
}
std::string DescriptionUrl(const std::string& tool) {
  return "https://tools.test/pic/desc-" + tool + ".png";
}
std::string ImageUrl(const std::string& tool) {
  return "https://tools.test/pic/" + tool + ".png";
}

// Each tool's section is found by the name listed under its line: Line01=Drives leads to [Drives],
// whose Tools01=Writer leads to [Writer]. The version is written as 2.0, while the folder on disk
// is named v2.0.
std::string SampleCatalog() {
  std::ostringstream ini;
  ini << "[Vaveradad_ToolsLine]\nVersion=3.1\nLine01=Drives\nLine02=Sensors\n"
         "[Drives]\nTools01=Writer\nTools02=Reader\nTools03=Scope\n"
         "[Sensors]\nTools01=Probe\n";
  for (const char* tool : {"Writer", "Reader", "Scope", "Probe"}) {
    ini << "[" << tool << "]\n"
        << "Vaveradad_Description=" << DescriptionUrl(tool) << "\n"
        << "Vaveradad_Version=2.0\n"
        << "Vaveradad_URL=" << ToolUrl(tool) << "\n"
        << "Vaveradad_Image=" << ImageUrl(tool) << "\n"
        << "Vaveradad_ExeName=bin/" << tool << ".sh\n";
  }
  return ini.str();
}

std::string PngBytes(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

std::string SolidPng(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  return PngBytes(image);
}

// Missing parent folders are made first, so a test can place a file deep under Tools before the
// window has created anything there.
void WriteFile(const std::filesystem::path& file, const std::string& data) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << data;
}

QStringList ListFolder(const std::filesystem::path& folder) {
  QStringList names;
  // With the error code a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names << QString::fromStdString(entry.path().filename().string());
  // Directory order is unspecified, so tests could not compare against a fixed list without
  // sorting.
  names.sort();
  return names;
}

// The version is used as the folder name as it stands, so callers pass it with its v, as in
// "v1.0".
void InstallProgram(const std::filesystem::path& dataFolder, const std::string& line,
                    const std::string& tool, const std::string& version) {
  WriteFile(dataFolder / "Tools" / line / tool / version / "bin" / (tool + ".sh"),
            "#!/bin/sh\nexit 0\n");
}

std::string ZipBytes(const std::vector<ZipItem>& items) {
  // minizip writes to a file, so the archive takes a detour through the temp folder. The address
  // of the list is part of the name, which keeps archives made from different live lists in one
  // process apart.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("thapp-zip-" + std::to_string(reinterpret_cast<std::uintptr_t>(&items)) + ".zip");
  zipFile zip = zipOpen(file.string().c_str(), APPEND_STATUS_CREATE);
  for (const ZipItem& item : items) {
    zip_fileinfo info{};
    // Unix host, with the mode in the high half of the external attributes.
    info.external_fa = item.folder ? (040755u << 16) | 0x10 : (0100755u << 16);
    zipOpenNewFileInZip4(zip, item.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                         item.folder ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                         DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0);
    if (!item.data.empty()) {
      zipWriteInFileInZip(zip, item.data.data(), static_cast<unsigned>(item.data.size()));
    }
    zipCloseFileInZip(zip);
  }
  // The central directory is written on close, so the file can be read back only after this.
  zipClose(zip, nullptr);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  in.close();
  std::filesystem::remove(file);
  return bytes.str();
}

LauncherFixture::LauncherFixture() = default;

// The window goes while the server, the message recorder and the lists its callbacks write to are
// still alive.
LauncherFixture::~LauncherFixture() {
  if (window_) {
    window_->hide();
    window_.reset();
  }
}

// The tools' archives are left out: a test that wants a successful installation serves ToolUrl()
// itself, and otherwise the download fails.
void LauncherFixture::ServeSample() {
  server.Serve(kCatalogUrl, SampleCatalog());
  for (const char* tool : {"Writer", "Reader", "Scope", "Probe"}) {
    server.Serve(DescriptionUrl(tool), SolidPng(40, 20, Qt::darkCyan));
    server.Serve(ImageUrl(tool), SolidPng(30, 30, Qt::darkMagenta));
  }
}

void LauncherFixture::Create() {
  toolharbor::app::LauncherOptions options;
  options.dataFolder = dir_.path();
  options.shippedFolder = dir_.path();
  options.catalogUrl = kCatalogUrl;
  options.download = server.Function();
  options.openDocument = [this](const std::filesystem::path& file) { opened.push_back(file); };
  window_ = std::make_unique<toolharbor::app::CToolHarborDlg>(std::move(options));
  // Connected after construction, so statusTexts begins with what the window reports from here on,
  // including all of start().
  QObject::connect(window_.get(), &toolharbor::app::CToolHarborDlg::statusShown,
                   [this](const QString& text) { statusTexts << text; });
}

toolharbor::app::StartupResult LauncherFixture::Start() {
  if (!window_)
    Create();
  return window_->start();
}

void LauncherFixture::Show() {
  window_->show();
  Settle();
}

// Handling one event can queue another, such as a refresh after a selection, so one pass may not
// be enough. Nothing here waits for time to pass.
void LauncherFixture::Settle() {
  for (int k = 0; k < 5; ++k)
    QCoreApplication::processEvents();
}

QStringList LauncherFixture::ToolNames() {
  QStringList names;
  auto* list = Control<QListWidget>(toolharbor::app::kIdToolList);
  for (int k = 0; k < list->count(); ++k)
    names << list->item(k)->text();
  return names;
}

QStringList LauncherFixture::VersionEntries() {
  QStringList entries;
  auto* combo = Control<QComboBox>(toolharbor::app::kIdVersionList);
  for (int k = 0; k < combo->count(); ++k)
    entries << combo->itemText(k);
  return entries;
}

// Selecting the index that is already current emits no change signal in Qt, so a test that wants
// the reaction must move to a different one.
void LauncherFixture::SelectLine(int index) {
  Control<QComboBox>(toolharbor::app::kIdLineList)->setCurrentIndex(index);
  Settle();
}

void LauncherFixture::SelectTool(int row) {
  Control<QListWidget>(toolharbor::app::kIdToolList)->setCurrentRow(row);
  Settle();
}

void LauncherFixture::SelectVersion(int index) {
  Control<QComboBox>(toolharbor::app::kIdVersionList)->setCurrentIndex(index);
  Settle();
}

}  // namespace thapptest
