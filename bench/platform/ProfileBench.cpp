// Reads a generated catalogue of 99 lines with 99 tools each, every value
// the launcher reads at start-up (one Load, then about 49,000 GetString
// calls), and the same reads with Python's configparser, which parses the
// file into dictionaries much like PrivateProfile does. Prints the best of
// several runs of each and their ratio.
#include "PrivateProfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void WriteCatalogue(const std::filesystem::path& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "[Vaveradad_ToolsLine]\nVersion=1.0\n";
  for (int l = 1; l <= 99; ++l)
    out << "Line" << (l < 10 ? "0" : "") << l << "=Line " << l << "\n";
  for (int l = 1; l <= 99; ++l) {
    out << "\n[Line " << l << "]\n";
    for (int t = 1; t <= 99; ++t)
      out << "Tools" << (t < 10 ? "0" : "") << t << "=Tool " << l << "-" << t << "\n";
  }
  for (int l = 1; l <= 99; ++l) {
    for (int t = 1; t <= 99; ++t) {
      out << "\n[Tool " << l << "-" << t << "]\n"
          << "Vaveradad_Description=http://example.com/pic/" << l << "_" << t << "_d.png\n"
          << "Vaveradad_Version=" << l << "." << t << ".0\n"
          << "Vaveradad_URL=http://example.com/zip/" << l << "_" << t << ".zip\n"
          << "Vaveradad_Image=http://example.com/pic/" << l << "_" << t << ".png\n"
          << "Vaveradad_ExeName=bin\\tool" << t << ".exe\n";
    }
  }
}

// Returns the number of values read, so the work cannot be dropped.
std::size_t ReadCatalogue(const std::filesystem::path& path) {
  // Loading sits inside the function that main times, so each run pays for parsing the file again
  // as well as for the lookups.
  const platform::PrivateProfile p = platform::PrivateProfile::Load(path);
  std::size_t bytes = p.GetString("Vaveradad_ToolsLine", "Version", "Fail", 256).size();
  // The longest key is "Tools99", 7 characters and the terminator, so 16 bytes are enough.
  char key[16];
  for (int l = 1; l <= 99; ++l) {
    std::snprintf(key, sizeof key, "Line%02d", l);
    const std::string line = p.GetString("Vaveradad_ToolsLine", key, "Fail", 256);
    for (int t = 1; t <= 99; ++t) {
      std::snprintf(key, sizeof key, "Tools%02d", t);
      // The value read here is the name of the next section to look in. That makes 9,801 such
      // lookups besides the 49,005 field reads below.
      const std::string tool = p.GetString(line, key, "Fail", 256);
      for (const char* field : {"Vaveradad_Description", "Vaveradad_Version ", "Vaveradad_URL",
                                "Vaveradad_Image", "Vaveradad_ExeName"})
        bytes += p.GetString(tool, field, "Fail", 256).size();
    }
  }
  return bytes;
}

// Walks the same chain as ReadCatalogue. Without interpolation a '%' in a value is plain text, and
// strict=False lets sections or keys repeat instead of raising an error. The cut to 255 characters
// never bites here, as the generated values are far shorter.
const char kPython[] = R"(
import configparser, sys
p = configparser.ConfigParser(interpolation=None, strict=False)
p.read(sys.argv[1], encoding='utf-8')
n = len(p.get('Vaveradad_ToolsLine', 'Version', fallback='Fail'))
for l in range(1, 100):
    line = p.get('Vaveradad_ToolsLine', 'Line%02d' % l, fallback='Fail')
    for t in range(1, 100):
        tool = p.get(line, 'Tools%02d' % t, fallback='Fail')
        for f in ('Vaveradad_Description', 'Vaveradad_Version', 'Vaveradad_URL',
                  'Vaveradad_Image', 'Vaveradad_ExeName'):
            n += len(p.get(tool, f, fallback='Fail')[:255])
print(n)
)";

}  // namespace

int main() {
  const std::string python = FQ_PYTHON;
  const auto dir = std::filesystem::temp_directory_path() / "fq_bench_profile";
  std::filesystem::create_directories(dir);
  const auto catalogue = dir / "tools_version.ini";
  const auto script = dir / "read.py";
  WriteCatalogue(catalogue);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python opens it.
  std::ofstream(script) << kPython;
  const int runs = 5;

  // Larger than any real run, so the first measurement replaces it.
  double ours = 1e9;
  std::size_t bytes = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    bytes = ReadCatalogue(catalogue);
    ours = std::min(ours, Seconds(Clock::now() - start));
  }
  std::printf("PrivateProfile: %.2f ms for %zu value bytes (%ju file bytes)\n", ours * 1e3, bytes,
              static_cast<std::uintmax_t>(std::filesystem::file_size(catalogue)));

  // Python is optional: without it our own time has already been printed, and the program still
  // succeeds.
  if (python.empty()) {
    std::printf("python3 not found: no comparison\n");
    return 0;
  }
  // The interpreter's start-up is measured alone and taken off.
  const std::string empty = python + " -c pass";
  const std::string read =
      python + " '" + script.string() + "' '" + catalogue.string() + "' >/dev/null";
  double startup = 1e9, theirs = 1e9;
  for (int i = 0; i < runs; ++i) {
    // Both commands go through the shell that std::system starts, so its cost is in both times and
    // leaves with the subtraction below.
    auto start = Clock::now();
    if (std::system(empty.c_str()) != 0)
      return 1;
    startup = std::min(startup, Seconds(Clock::now() - start));
    start = Clock::now();
    if (std::system(read.c_str()) != 0)
      return 1;
    theirs = std::min(theirs, Seconds(Clock::now() - start));
  }
  // Takes the best start-up from the best full run, so 0.250 s less 0.020 s leaves 0.230 s. The
  // floor of one microsecond keeps the divisor of the ratio positive if noise makes the start-up
  // look longer.
  theirs = std::max(theirs - startup, 1e-6);
  std::printf("configparser:   %.2f ms (interpreter start-up of %.2f ms taken off)\n", theirs * 1e3,
              startup * 1e3);
  std::printf("ratio (PrivateProfile / configparser): %.3f\n", ours / theirs);
  return 0;
}
