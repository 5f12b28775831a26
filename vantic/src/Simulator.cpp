/*
 * Acts as an adapter with a target chip attached, keeping the chip's contents and the off-line job
 * in files. Calls that need the adapter check its faults first, then take the target lease, then
 * look up the part, so the earliest problem decides the result. SimUpdateTarget builds an image,
 * paces the write, saves the chip through SaveChip and verifies it through LoadChip.
 * SimOffLineMode prepares an image the same way but stores it as a job and leaves the chip's files
 * alone. StateMutex guards the file work and is not held during the paced stages.
 */
#include "Simulator.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FileIo.h"
#include "Operation.h"
#include "PrivateProfile.h"
#include "ReplaceFile.h"
#include "vq_process.h"

namespace vantic {

namespace {

constexpr char kFlashFile[] = "flash.bin";
constexpr char kTargetFile[] = "target.txt";
constexpr char kOfflineImageFile[] = "offline.bin";
constexpr char kOfflineJobFile[] = "offline.txt";
constexpr std::uint8_t kErased = 0xFF;
constexpr std::size_t kPageSize = 256;

std::mutex& StateMutex() {
  // The mutex is allocated once and not freed, so a thread still running at program exit does not
  // find it destroyed.
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::string StatePath(const Settings& s, const char* name) {
  return s.stateDir + "/" + name;
}

std::string Now() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills the local struct, so threads do not share the static buffer that localtime
  // uses. Years count from 1900 and months from 0, hence the additions below.
  localtime_r(&t, &tm);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The digit count is a minimum: 0x1A2 with 4 digits gives "0x01A2", and a longer value is not cut.
// Eight digits and the prefix fit the buffer.
std::string Hex(std::uint32_t v, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, v);
  return text;
}

// The part id the connected chip answers with; nullopt for a chip that is
// none of the catalogue's parts.
std::optional<std::int32_t> ConnectedPartId(const Settings& s, const Catalogue& catalogue,
                                            const TargetContext& ctx) {
  // This fault is tested first, so it overrides whatever chip the target setting names.
  if (s.fault == Fault::WrongTarget)
    return std::nullopt;
  // The chip takes on whichever part the caller selected, so the identity check cannot fail.
  if (s.target == "selected")
    return ctx.partId;
  // A name is tried before a number, so a part whose name consists of digits is found by name. A
  // number counts only when the catalogue has that id.
  if (const PartRecord* r = catalogue.FindByName(s.target))
    return r->partId;
  if (std::optional<std::int64_t> id = ParseNumber(s.target)) {
    if (const PartRecord* r = catalogue.Find(static_cast<std::int32_t>(*id)))
      return r->partId;
  }
  return std::nullopt;
}

// The adapter-level answers shared by every call that reaches the chip.
std::optional<std::int32_t> AdapterFault(const Settings& s) {
  // Turning the backend off looks to callers exactly like a missing adapter.
  if (s.backend == Backend::None || s.fault == Fault::NoAdapter)
    return VANTIC_E_NO_ADAPTER;
  if (s.fault == Fault::OldAdapter)
    return VANTIC_E_OLD_ADAPTER;
  return std::nullopt;
}

// Kept apart from AdapterFault because callers test it later, after the lease and the part lookup;
// an unknown part is therefore reported before a voltage fault.
std::optional<std::int32_t> TargetFault(const Settings& s) {
  if (s.fault == Fault::Voltage)
    return VANTIC_E_VOLTAGE;
  if (s.fault == Fault::NotResponding)
    return VANTIC_E_NOT_RESPONDING;
  return std::nullopt;
}

// What the chip holds now, as far as the state folder knows.
struct Chip {
  std::vector<std::uint8_t> flash;
  bool locked = false;
  std::uint32_t programCount = 0;
};

// The chip as the given part. A chip last programmed as another part (or
// never) reads as erased.
Chip LoadChip(const Settings& s, const PartRecord& part) {
  Chip chip;
  // The flash gets its full erased size before anything is read, so each early exit still returns
  // a complete chip.
  chip.flash.assign(part.flashSize, kErased);
  platform::PrivateProfile state = platform::PrivateProfile::Load(StatePath(s, kTargetFile));
  // INT32_MIN stands for a missing file or key. On a mismatch the lock and the program count of
  // the other part are dropped along with its flash.
  if (state.GetInt("target", "part_id", INT32_MIN) != part.partId)
    return chip;
  std::vector<std::uint8_t> flash;
  // A flash file that cannot be read or has another size leaves the flash erased, but the lock and
  // the count are still taken from the state text below.
  if (ReadRegularFile(StatePath(s, kFlashFile), part.flashSize, flash) == 0 &&
      flash.size() == part.flashSize) {
    chip.flash = std::move(flash);
  }
  chip.locked = state.GetInt("target", "locked", 0) == 1;
  chip.programCount = static_cast<std::uint32_t>(state.GetInt("target", "program_count", 0));
  return chip;
}

// Stores the flash and a readable description of it, and returns 0 or the code of the first step
// that failed. The flag and count come from the chip, while the code size, fill byte and options
// come from the job.
int SaveChip(const Settings& s, const PartRecord& part, const PartDescription* description,
             const Chip& chip, const TargetContext& job, std::uint32_t programmedBytes) {
  std::ostringstream text;
  text << "; Simulated target chip of libvantic; its flash is in " << kFlashFile << ".\n"
       << "[target]\n"
       << "part_id = " << part.partId << "\n"
       << "part_name = " << part.name << "\n"
       << "flash_size = " << part.flashSize << "\n"
       << "checksum = " << Hex(ByteSum(chip.flash.data(), chip.flash.size()), 4) << "\n"
       << "locked = " << (chip.locked ? 1 : 0) << "\n"
       << "code_size = " << job.codeSize << "\n"
       << "fill = " << Hex(job.fillByte, 2) << "\n"
       << "programmed_bytes = " << programmedBytes << "\n"
       << "program_count = " << chip.programCount << "\n"
       << "programmed = " << Now() << "\n"
       << "[options]\n";
  // The option list ends at the first index of -1, or at the array's end when all entries are
  // used.
  for (int i = 0; i < VANTIC_MAX_OPTIONS && job.options[i].index != -1; ++i) {
    const OptionValue& o = job.options[i];
    std::string name;
    // The index is a position in the part's description and serves only to find a name. When it is
    // out of range the line is written without one; otherwise the name follows as an INI comment,
    // as in "key_3 = 1  ; NAME".
    if (description != nullptr && o.index >= 0 &&
        static_cast<std::size_t>(o.index) < description->options.size()) {
      name = description->options[static_cast<std::size_t>(o.index)].name;
    }
    text << "key_" << o.key << " = " << o.value << (name.empty() ? "" : "  ; " + name) << "\n";
  }
  if (int err = MakeFolders(s.stateDir); err != 0)
    return err;
  // The flash is replaced before the text, so the text does not describe a new flash that failed
  // to be stored.
  if (int err = platform::ReplaceFile(StatePath(s, kFlashFile), chip.flash); err != 0) {
    return err;
  }
  std::string t = text.str();
  return platform::ReplaceFile(StatePath(s, kTargetFile), t);
}

// Options are matched by key here, not by index as in SaveChip. One protecting option with the
// value 1 is enough, and a part without a description is never protected.
bool ProtectsChip(const PartDescription* description, const TargetContext& job) {
  if (description == nullptr)
    return false;
  for (int i = 0; i < VANTIC_MAX_OPTIONS && job.options[i].index != -1; ++i) {
    const OptionValue& o = job.options[i];
    for (const OptionDescription& option : description->options) {
      if (option.protects && option.key == o.key && o.value == 1)
        return true;
    }
  }
  return false;
}

// Paces a stage so it takes size / speed seconds in total.
class Pacer {
 public:
  Pacer(std::uint32_t bytesPerSecond) : rate_(bytesPerSecond), start_(Clock::now()) {}
  // Takes the total number of bytes done so far, not the size of the last step.
  void Done(std::size_t bytes) {
    // A rate of zero means no delay, and leaving here also avoids the division by zero below.
    if (rate_ == 0)
      return;
    // Each deadline is counted from the start, so a late wake-up shortens the next wait instead of
    // adding up. At 32768 bytes per second, 16384 bytes are due after 500000 microseconds.
    auto due = start_ + std::chrono::microseconds(bytes * 1000000ull / rate_);
    std::this_thread::sleep_until(due);
  }

 private:
  using Clock = std::chrono::steady_clock;
  std::uint64_t rate_;
  Clock::time_point start_;
};

// Walks `size` bytes in pages, reporting progress; stops before the page at
// `stopAt` (when it is below size) and returns the bytes done.
std::size_t RunStage(Progress& progress, std::size_t size, std::uint32_t bytesPerSecond,
                     std::size_t stopAt) {
  Pacer pacer(bytesPerSecond);
  std::size_t done = 0;
  while (done < size) {
    // The limit is tested only between pages, so the count can pass it: with size 1000 and a limit
    // of 500 the steps are 256 and 512, and 512 is returned.
    if (done >= stopAt)
      return done;
    done = std::min(size, done + kPageSize);
    pacer.Done(done);
    progress.Position(static_cast<int>(done * 100 / size));
  }
  // An empty image skips the loop, and with it the division by size, and is reported as complete
  // at once.
  progress.Position(100);
  return done;
}

// The factor makes a stage faster than programming. At speed 32, 64 KiB takes two seconds with
// factor 1 and half a second with factor 4.
std::uint32_t BytesPerSecond(const Settings& s, std::uint32_t factor) {
  return s.speedKiB * 1024u * factor;
}

}  // namespace

std::int32_t SimCarrowInformation(const Settings& s, std::uint8_t* info) {
  // Only a missing adapter stops this call. An adapter that is too old still describes itself,
  // with the text and hardware bytes chosen below.
  if (auto fault = AdapterFault(s); fault && *fault == VANTIC_E_NO_ADAPTER)
    return *fault;
  // Clearing the block first supplies the high byte of each UTF-16 unit and the terminator, since
  // the loop below writes only the low bytes.
  std::memset(info, 0, VANTIC_CARROW_INFO_SIZE);
  const char* text = s.fault == Fault::OldAdapter ? "Simulated Carrow (old hardware), firmware 0.9"
                                                  : "Simulated Carrow, firmware 1.0 (no hardware)";
  // UTF-16LE, at most 129 characters and the terminator in bytes 0..259.
  for (std::size_t i = 0; text[i] != '\0' && i < 129; ++i) {
    info[2 * i] = static_cast<std::uint8_t>(text[i]);
  }
  const std::uint8_t hardware[8] = {
      'S', 'I', 'M', 0x00,
      1,   0,   0,   static_cast<std::uint8_t>(s.fault == Fault::OldAdapter ? 0 : 1)};
  std::memcpy(info + 260, hardware, sizeof hardware);
  return VANTIC_OK;
}

// The return code tells whether the check could be made; the answer tells what it found: 0 for the
// expected part, 1 for a locked one, 2 for another chip.
std::int32_t SimCheckDeviceId(const Settings& s, Catalogue& catalogue, const TargetContext& ctx,
                              std::int32_t& answer) {
  if (auto fault = AdapterFault(s))
    return *fault;
  TargetLease lease;
  // When another operation holds the target, the caller sees a chip that does not respond. The
  // lease lasts until this function returns.
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = catalogue.Find(ctx.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  if (auto fault = TargetFault(s))
    return *fault;
  std::optional<std::int32_t> connected = ConnectedPartId(s, catalogue, ctx);
  if (!connected || *connected != ctx.partId) {
    answer = 2;
  } else {
    std::lock_guard<std::mutex> lock(StateMutex());
    // The conditional applies to the whole "or" expression. With the Locked fault set, the state
    // files are not read.
    answer = s.fault == Fault::Locked || LoadChip(s, *part).locked ? 1 : 0;
  }
  // The configured answer replaces the computed one only after the checks above have passed;
  // adapter and target faults still win.
  if (s.checkIdAnswer)
    answer = *s.checkIdAnswer;
  return VANTIC_OK;
}

std::int32_t SimReadChecksum(const Settings& s, Catalogue& catalogue, const TargetContext& ctx,
                             std::int32_t& value) {
  if (auto fault = AdapterFault(s))
    return *fault;
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = catalogue.Find(ctx.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  if (auto fault = TargetFault(s))
    return *fault;
  std::optional<std::int32_t> connected = ConnectedPartId(s, catalogue, ctx);
  // A different chip is an error here, whereas SimCheckDeviceId reports it as an answer.
  if (!connected || *connected != ctx.partId)
    return VANTIC_E_WRONG_TARGET;
  std::lock_guard<std::mutex> lock(StateMutex());
  // The lock flag is not consulted, so a locked chip still gives its checksum. A chip not yet
  // programmed as this part gives the sum of its erased bytes.
  Chip chip = LoadChip(s, *part);
  value = ByteSum(chip.flash.data(), chip.flash.size());
  return VANTIC_OK;
}

std::int32_t SimUpdateTarget(const Settings& s, Catalogue& catalogue, const TargetContext& ctx) {
  if (auto fault = AdapterFault(s))
    return *fault;
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = catalogue.Find(ctx.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  // This may be null; SaveChip then omits the option names and ProtectsChip answers false.
  const PartDescription* description = catalogue.FindDescription(ctx.partId);
  if (auto fault = TargetFault(s))
    return *fault;
  std::optional<std::int32_t> connected = ConnectedPartId(s, catalogue, ctx);
  if (!connected || *connected != ctx.partId)
    return VANTIC_E_WRONG_TARGET;

  // Everything the job needs is taken from the record now; the program may
  // change the record while the chip is being programmed.
  TargetContext job = ctx;
  std::vector<std::uint8_t> image;
  // A value here is the refusal code to hand back. It comes before any progress is shown or any
  // file changed.
  if (auto refused = JobImage(*part, job, image))
    return *refused;

  Progress progress(job.notifyWindow);
  progress.Show();
  progress.Stage(VANTIC_STATUS_PROGRAMMING);
  // The limit of size + 1 can never be reached, so a normal run goes to the end. With fail_at 50,
  // an image of 65536 bytes stops at 32768.
  std::size_t stopAt = s.fault == Fault::FailMidway
                           ? image.size() * static_cast<std::size_t>(s.failAt) / 100
                           : image.size() + 1;
  std::size_t written = RunStage(progress, image.size(), BytesPerSecond(s, 1), stopAt);

  // The chip is erased first, so the bytes beyond a failure read as erased.
  Chip chip;
  {
    std::lock_guard<std::mutex> lock(StateMutex());
    // The old chip is loaded for its program count; its flash and lock are overwritten next. The
    // count also rises for a job that fails midway.
    chip = LoadChip(s, *part);
    chip.flash.assign(image.size(), kErased);
    std::memcpy(chip.flash.data(), image.data(), written);
    chip.locked = false;
    ++chip.programCount;
    // Options follow the code, so a job that stops early leaves the chip unlocked even when it
    // asked for protection.
    bool optionsWritten = written == image.size() && s.fault != Fault::OptionsFail;
    if (optionsWritten)
      chip.locked = ProtectsChip(description, job);
    if (int err = SaveChip(s, *part, description, chip, job, static_cast<std::uint32_t>(written));
        err != 0) {
      return err;
    }
  }
  // The failure is returned only after saving, so later calls find the partly programmed chip in
  // the state files.
  if (written < image.size())
    return VANTIC_E_PROGRAM_CODE;
  if (s.fault == Fault::OptionsFail)
    return VANTIC_E_PROGRAM_OPTIONS;

  progress.Stage(VANTIC_STATUS_VERIFYING);
  RunStage(progress, image.size(), BytesPerSecond(s, 4), image.size() + 1);
  std::vector<std::uint8_t> readBack;
  {
    std::lock_guard<std::mutex> lock(StateMutex());
    // The data is read back from the files, not from memory. LoadChip treats a flash file of
    // another size as erased, so the image must span the part's whole flash to match.
    readBack = LoadChip(s, *part).flash;
  }
  if (s.fault == Fault::VerifyFail || readBack != image)
    return VANTIC_E_CHECKSUM;
  return VANTIC_OK;
}

std::int32_t SimOffLineMode(const Settings& s, Catalogue& catalogue, const TargetContext& ctx) {
  if (auto fault = AdapterFault(s))
    return *fault;
  // Refused before the lease is taken, so the answer is the same while another operation is
  // running.
  if (!s.offline)
    return VANTIC_E_OFFLINE_UNSUPPORTED;
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = catalogue.Find(ctx.partId);
  if (part == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;

  // The job is copied for the same reason as in SimUpdateTarget. The chip's faults and identity
  // are not checked, because the job goes to the adapter and not to the chip.
  TargetContext job = ctx;
  std::vector<std::uint8_t> image;
  if (auto refused = JobImage(*part, job, image))
    return *refused;
  // The adapter writes a 16-byte serial number into each target.
  if (job.maxCounter > 65534)
    return VANTIC_E_PROGRAM_OFFLINE;
  // The size test comes first so that the subtraction cannot go below zero. For a flash of 65536
  // bytes the highest address accepted is 65520.
  if (job.serialEnabled != 0 && (part->flashSize < 16 || job.serialAddress > part->flashSize - 16 ||
                                 job.serialAddress % 4 != 0)) {
    return VANTIC_E_PROGRAM_OFFLINE;
  }

  Progress progress(job.notifyWindow);
  progress.Show();
  progress.Stage(VANTIC_STATUS_PROGRAMMING);
  std::size_t stopAt = s.fault == Fault::FailMidway
                           ? image.size() * static_cast<std::size_t>(s.failAt) / 100
                           : image.size() + 1;
  std::size_t sent = RunStage(progress, image.size(), BytesPerSecond(s, 4), stopAt);
  // Nothing has been written yet at this point, so a broken transfer leaves the previously stored
  // job intact.
  if (sent < image.size())
    return VANTIC_E_PROGRAM_OFFLINE;
  progress.Stage(VANTIC_STATUS_VERIFYING);
  // This stage only spends time and moves the progress; no data is compared.
  RunStage(progress, image.size(), BytesPerSecond(s, 8), image.size() + 1);

  std::string serial;
  for (std::uint8_t b : job.serialString) {
    // The text ends at the first erased or zero byte, or at the end of the array: 'A', '1', 0xFF
    // gives "A1".
    if (b == 0xFF || b == 0)
      break;
    serial += static_cast<char>(b);
  }
  std::ostringstream text;
  // The byte-sized flags are widened to int, or the stream would print them as characters. The
  // runs left start equal to the maximum counter.
  text << "; Off-line job stored in the simulated Carrow; its flash image is in "
       << kOfflineImageFile << ".\n"
       << "[job]\n"
       << "part_id = " << part->partId << "\n"
       << "part_name = " << part->name << "\n"
       << "code_size = " << job.codeSize << "\n"
       << "checksum = " << Hex(ByteSum(image.data(), image.size()), 4) << "\n"
       << "max_counter = " << job.maxCounter << "\n"
       << "runs_left = " << job.maxCounter << "\n"
       << "serial_enabled = " << int{job.serialEnabled} << "\n"
       << "serial_auto_increment = " << int{job.serialAutoIncrement} << "\n"
       << "serial_address = " << Hex(job.serialAddress, 8) << "\n"
       << "serial_string = " << serial << "\n"
       << "serial_number = " << Hex(job.serialNumber, 8) << "\n"
       << "stored = " << Now() << "\n";
  std::string t = text.str();
  // Taken only now, after the paced stages and the text are finished, so other calls wait just for
  // the file writes.
  std::lock_guard<std::mutex> lock(StateMutex());
  if (int err = MakeFolders(s.stateDir); err != 0)
    return err;
  if (int err = platform::ReplaceFile(StatePath(s, kOfflineImageFile), image); err != 0) {
    return err;
  }
  return platform::ReplaceFile(StatePath(s, kOfflineJobFile), t);
}

}  // namespace vantic
