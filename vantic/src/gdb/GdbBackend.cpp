/*
 * Runs the adapter calls against a GDB server. A call that needs the chip takes a TargetLease,
 * looks the part up, opens a Conversation and compares the ID register before doing its own work.
 * Failures travel as a Status to Conversation::Fail, which prints them, ends the session as far as
 * it still can and turns them into a result code with ResultFor. Programming builds its image
 * before connecting, then runs Program, Verify and Restart over the same Conversation; they leave
 * it open on success, so the caller must end it with Finish.
 */
#include "GdbBackend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AsciiText.h"
#include "CodePage.h"
#include "GdbCrc.h"
#include "Operation.h"
#include "RspClient.h"

namespace vantic {

namespace {

using gdb::Client;
using gdb::Failure;
using gdb::MemoryMap;
using gdb::MemoryRegion;
using gdb::Status;

constexpr std::size_t kVerifyChunk = 32u << 10;     // one qCRC or read-back step
constexpr std::uint64_t kEraseChunk = 32u << 10;    // one vFlashErase, in whole blocks
constexpr std::uint32_t kThumbState = 0x01000000u;  // xPSR.T, which Cortex-M needs

// What the conversation was doing when it failed; an error answer means
// different things at different steps.
enum class Step { Connect, Identify, Write, Verify, Read, Finish };

// Maps a failure to the code the call returns. An error answer depends on the step: the same
// ErrorReply is a programming error in Step::Write, a checksum error in Step::Verify and no
// response elsewhere.
std::int32_t ResultFor(const Status& s, Step step) {
  switch (s.failure) {
    case Failure::None:
      return VANTIC_OK;
    case Failure::Unreachable:
    case Failure::Closed:
      return VANTIC_E_NO_ADAPTER;
    case Failure::TimedOut:
    case Failure::Garbled:
      return VANTIC_E_NOT_RESPONDING;
    case Failure::ErrorReply:
    case Failure::Unsupported:
      if (step == Step::Write)
        return VANTIC_E_PROGRAM_CODE;
      if (step == Step::Verify)
        return VANTIC_E_CHECKSUM;
      return VANTIC_E_NOT_RESPONDING;
  }
  return VANTIC_E_INTERNAL;
}

// One call's conversation with the server: opened, used, and always ended
// with a detach (or, after a failure, an attempt at one), with one line on
// stderr when something went wrong.
class Conversation {
 public:
  // Keeps the settings by reference and the call name by pointer, so both must outlive the object.
  Conversation(const Settings& s, const char* call) : settings_(s), call_(call) {}
  // client_ is null when Open failed before a channel existed. finished_ means a detach was
  // already tried, so Abandon runs only for a conversation that neither Finish nor Fail has
  // detached.
  ~Conversation() {
    if (client_ && !finished_)
      client_->Abandon();
  }
  Conversation(const Conversation&) = delete;
  Conversation& operator=(const Conversation&) = delete;

  Status Open() {
    if (settings_.gdbAddress.empty())
      return Status::Fail(Failure::Unreachable, "no gdb.address is set");
    std::optional<gdb::Address> address = gdb::ParseAddress(settings_.gdbAddress);
    if (!address) {
      return Status::Fail(Failure::Unreachable,
                          "gdb.address is none of HOST:PORT, unix:PATH and a device path");
    }
    const auto timeout = std::chrono::milliseconds(settings_.gdbTimeoutMs);
    Status s;
    std::unique_ptr<gdb::Channel> channel =
        gdb::Channel::Open(*address, gdb::Clock::now() + timeout, s);
    if (!channel)
      return s;
    // Stored before Start runs, so that a failed start still leaves the destructor a client to
    // abandon.
    client_ = std::make_unique<Client>(std::move(channel), timeout);
    if (s = client_->Start(); !s.Ok())
      return s;
    std::string_view commands = settings_.gdbConnectCommands;
    bool any = false;
    while (!commands.empty()) {
      std::size_t semicolon = commands.find(';');
      std::string command(platform::Trim(commands.substr(0, semicolon), " \t"));
      // For the last piece find gives npos, and npos + 1 would wrap to 0 and keep the loop on the
      // same text, so everything left is removed instead.
      commands.remove_prefix(semicolon == std::string_view::npos ? commands.size() : semicolon + 1);
      if (command.empty())
        continue;
      any = true;
      if (s = client_->Monitor(command); !s.Ok())
        return s;
    }
    // Attach follows only when a command was really sent; a setting of blanks and semicolons
    // counts as none.
    return any ? client_->Attach() : Status{};
  }

  Client& client() { return *client_; }

  // Detaches; the result of the call, given what it achieved.
  std::int32_t Finish(std::int32_t result) {
    // Set before Detach, so a detach that fails is not followed by Abandon in the destructor.
    finished_ = true;
    Status s = client_->Detach();
    // An earlier error wins: a checksum mismatch stays the result even if the detach fails too.
    if (!s.Ok() && result == VANTIC_OK)
      return Fail(s, Step::Finish);
    return result;
  }

  std::int32_t Fail(const Status& s, Step step) {
    Report(s.detail);
    // A server that answered with an error still talks: detach properly.
    // Otherwise the destructor's last-words detach is all there is time for.
    if (client_ && (s.failure == Failure::ErrorReply || s.failure == Failure::Unsupported)) {
      finished_ = true;
      client_->Detach();
    }
    return ResultFor(s, step);
  }

  void Report(const std::string& what) const {
    std::fprintf(stderr, "libvantic: %s on gdb %s: %s\n", call_, settings_.gdbAddress.c_str(),
                 what.c_str());
  }

 private:
  const Settings& settings_;
  const char* call_;
  std::unique_ptr<Client> client_;
  bool finished_ = false;
};

// Whether the chip's ID register holds one of the part's values; `why` says
// what was found when it does not. A register the server cannot read (a
// bus error on an address where this chip has nothing) is a mismatch too.
Status Identify(Client& client, const PartDescription& part, bool& matches, std::string& why) {
  matches = false;
  std::vector<std::uint8_t> bytes;
  // The caller must have checked that idAddress is set.
  Status s = client.ReadMemory(*part.idAddress, 4, bytes);
  // An OK status with matches still false makes callers treat this as the wrong chip, not as a
  // broken connection.
  if (s.failure == Failure::ErrorReply) {
    why = "the ID register of " + part.name + " cannot be read: " + s.detail;
    return {};
  }
  if (!s.Ok())
    return s;
  // The register arrives lowest byte first: 78 56 34 12 gives 0x12345678.
  const std::uint32_t read =
      static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  // Only the value read is masked, so an entry in idValues with a bit outside idMask could not
  // match.
  matches = std::find(part.idValues.begin(), part.idValues.end(), read & part.idMask) !=
            part.idValues.end();
  char text[160];
  std::snprintf(text, sizeof text, "the ID register at 0x%08X holds 0x%08X, not a value of ",
                *part.idAddress, read);
  why = text + part.name;
  return {};
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// The work of one programming run: erases and writes through the server's
// flash driver where its memory map lists flash, memory writes elsewhere.
struct Plan {
  struct Erase {
    std::uint64_t address;
    std::uint64_t length;
  };
  struct Write {
    std::uint64_t address;
    std::size_t offset;  // into the image
    std::size_t size;
    bool flash;
  };
  std::vector<Erase> erases;
  std::vector<Write> writes;
  std::uint64_t work = 0;  // bytes erased and written, for the progress bar
};

// Splits the image at the borders of the flash regions. `at` is the first byte not yet planned, so
// the regions must come in ascending order without overlap, as ParseMemoryMap returns them. With
// base 0, size 0x1800 and flash at 0x1000 of length 0x1000 in 0x400 blocks, it plans a plain write
// of 0x1000 bytes, a flash write of 0x800, one erase of 0x800 and work of 0x2000. An empty map
// gives one plain write of the whole image.
Plan MakePlan(const MemoryMap& map, std::uint64_t base, std::size_t size) {
  Plan plan;
  const std::uint64_t end = base + size;
  std::uint64_t at = base;
  auto plain = [&](std::uint64_t to) {
    if (to > at)
      plan.writes.push_back(
          {at, static_cast<std::size_t>(at - base), static_cast<std::size_t>(to - at), false});
  };
  for (const MemoryRegion& r : map.regions) {
    if (r.kind != MemoryRegion::Kind::Flash)
      continue;
    const std::uint64_t regionEnd = r.start + (r.length - 1);  // inclusive: may be 2^64 - 1
    const std::uint64_t lo = std::max(at, r.start);
    if (lo >= end || r.start >= end || regionEnd < lo)
      continue;
    // Both ends are inclusive until the minimum is taken; the result is at most end, so adding 1
    // cannot wrap.
    const std::uint64_t hi = std::min(end - 1, regionEnd) + 1;
    plain(lo);
    plan.writes.push_back(
        {lo, static_cast<std::size_t>(lo - base), static_cast<std::size_t>(hi - lo), true});
    // Whole blocks around the bytes written, grouped into requests a probe
    // finishes well within the wait.
    std::uint64_t from = r.start + (lo - r.start) / r.blockSize * r.blockSize;
    // Blocks count from the region start. With start 0, blocks of 0x400, lo 0x500 and hi 0x900,
    // the erase runs from 0x400 to 0xC00. blockSize is not 0 here, because the map reader refuses
    // flash without one.
    std::uint64_t to = r.start + (hi - r.start + r.blockSize - 1) / r.blockSize * r.blockSize;
    // A region length that is no multiple of the block size would let the rounding run past the
    // region.
    if (to - 1 > regionEnd)
      to = regionEnd + 1;
    // The largest multiple of the block size within kEraseChunk, but at least one block: 0x800
    // blocks give 0x8000, 0x5000 blocks give 0x5000, and 0x20000 blocks give 0x20000.
    const std::uint64_t group =
        std::max<std::uint64_t>(r.blockSize, kEraseChunk / r.blockSize * r.blockSize);
    // The last request is cut to what is left, so e lands exactly on `to`.
    for (std::uint64_t e = from; e < to; e += std::min(group, to - e))
      plan.erases.push_back({e, std::min(group, to - e)});
    at = hi;
  }
  plain(end);
  for (const Plan::Erase& e : plan.erases)
    plan.work += e.length;
  plan.work += size;
  return plan;
}

std::int32_t Program(Conversation& talk, const PartDescription& part, Progress& progress,
                     const std::vector<std::uint8_t>& image) {
  Client& client = talk.client();
  MemoryMap map;
  // Step::Connect keeps an error answer here from being reported as a programming error, since
  // nothing was written yet.
  if (Status s = client.ReadMemoryMap(map); !s.Ok())
    return talk.Fail(s, Step::Connect);
  const Plan plan = MakePlan(map, part.flashBase, image.size());
  std::uint64_t done = 0;
  for (const Plan::Erase& e : plan.erases) {
    if (Status s = client.FlashErase(e.address, e.length); !s.Ok())
      return talk.Fail(s, Step::Write);
    done += e.length;
    progress.Fraction(done, plan.work);
  }
  bool flashWritten = false;
  for (const Plan::Write& w : plan.writes) {
    auto advance = [&, start = done](std::size_t n) { progress.Fraction(start + n, plan.work); };
    std::span<const std::uint8_t> bytes(image.data() + w.offset, w.size);
    Status s = w.flash ? client.FlashWrite(w.address, bytes, advance)
                       : client.WriteMemory(w.address, bytes, part.pageSize, advance);
    if (!s.Ok())
      return talk.Fail(s, Step::Write);
    flashWritten |= w.flash;
    done += w.size;
  }
  // The protocol lets a server hold flash work back until vFlashDone, so a write error may first
  // show here.
  if (flashWritten) {
    if (Status s = client.FlashDone(); !s.Ok())
      return talk.Fail(s, Step::Write);
  }
  progress.Position(100);
  return VANTIC_OK;
}

// Compares the flash with the image chunk by chunk, by the server's CRC or by reading back. An 80
// KiB image takes steps of 32, 32 and 16 KiB; an empty one passes at once. On a mismatch it ends
// the conversation itself, on success it leaves it open.
std::int32_t Verify(Conversation& talk, const PartDescription& part, Progress& progress,
                    const std::vector<std::uint8_t>& image) {
  Client& client = talk.client();
  bool crcOffered = true;
  for (std::size_t at = 0; at < image.size(); at += kVerifyChunk) {
    const std::size_t n = std::min(kVerifyChunk, image.size() - at);
    const std::span<const std::uint8_t> expected(image.data() + at, n);
    const std::uint64_t address = part.flashBase + at;
    bool same = false;
    std::optional<std::uint32_t> crc;
    if (crcOffered) {
      if (Status s = client.Crc(address, n, crc); !s.Ok())
        return talk.Fail(s, Step::Verify);
      // A successful answer without a value means no CRC is to be had, so later chunks go straight
      // to reading back.
      crcOffered = crc.has_value();
    }
    if (crc) {
      same = *crc == gdb::GdbCrc32(expected);
    } else {
      std::vector<std::uint8_t> read;
      auto advance = [&](std::size_t k) { progress.Fraction(at + k, image.size()); };
      if (Status s = client.ReadMemory(address, n, read, advance); !s.Ok())
        return talk.Fail(s, Step::Verify);
      // With both ends given, a read of another length counts as a difference.
      same = std::equal(read.begin(), read.end(), expected.begin(), expected.end());
    }
    if (!same) {
      // The address is the start of the chunk, not of the first differing byte.
      talk.Report("the flash at " + Hex(address) + " differs from what was written");
      return talk.Finish(VANTIC_E_CHECKSUM);
    }
    progress.Fraction(at + n, image.size());
  }
  return VANTIC_OK;
}

// Starts the new code: the configured monitor command, or the reset values
// of the vector table (initial stack pointer, then the reset handler).
std::int32_t Restart(Conversation& talk, const Settings& s,
                     const std::vector<std::uint8_t>& image) {
  Client& client = talk.client();
  Status status;
  // A configured command takes the place of the register writes. An image under 8 bytes has no
  // complete vector pair, and without a command nothing is sent.
  if (!s.gdbReset.empty()) {
    status = client.Monitor(s.gdbReset);
  } else if (image.size() >= 8) {
    auto word = [&](std::size_t at) {
      return static_cast<std::uint32_t>(image[at]) |
             static_cast<std::uint32_t>(image[at + 1]) << 8 |
             static_cast<std::uint32_t>(image[at + 2]) << 16 |
             static_cast<std::uint32_t>(image[at + 3]) << 24;
    };
    // Bit 0 of the reset vector marks Thumb state and is not part of the address: 0x080001C1
    // becomes pc 0x080001C0, and xpsr carries the state instead.
    status = client.SetRegisters({{"sp", word(0)}, {"pc", word(4) & ~1u}, {"xpsr", kThumbState}});
  }
  return status.Ok() ? VANTIC_OK : talk.Fail(status, Step::Finish);
}

// The part and its chip facts; a part a GDB server cannot check is refused.
std::int32_t FindPart(Catalogue& catalogue, const TargetContext& ctx, const PartRecord*& part,
                      const PartDescription*& description) {
  // idAddress is not tested here; the callers do that next.
  part = catalogue.Find(ctx.partId);
  description = catalogue.FindDescription(ctx.partId);
  if (part == nullptr || description == nullptr)
    return VANTIC_E_PART_NOT_SUPPORTED;
  return VANTIC_OK;
}

void ReportNoIdRegister(const Settings& s, const char* call, const PartDescription& part) {
  std::fprintf(stderr,
               "libvantic: %s on gdb %s: %s has no ID register; a real chip cannot be checked "
               "against it\n",
               call, s.gdbAddress.c_str(), part.name.c_str());
}

}  // namespace

std::int32_t GdbCarrowInformation(const Settings& s, std::uint8_t* info) {
  // Clearing the block first supplies the terminator and the unused bytes.
  std::memset(info, 0, VANTIC_CARROW_INFO_SIZE);
  std::string text =
      "GDB " + (s.gdbAddress.empty() ? std::string("(no gdb.address set)") : s.gdbAddress);
  std::u16string wide = platform::Utf8ToUtf16(text);
  // 129 characters and the terminator fill bytes 0..259.
  wide.resize(std::min<std::size_t>(wide.size(), 129));
  for (std::size_t i = 0; i < wide.size(); ++i) {
    info[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    info[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
  }
  const std::uint8_t hardware[8] = {'G', 'D', 'B', 0, 0, 0, 0, 0};
  std::memcpy(info + 260, hardware, sizeof hardware);
  return VANTIC_OK;
}

// Gives 0 for a match and 2 for a mismatch in answer; a mismatch is still a successful call.
std::int32_t GdbCheckDeviceId(const Settings& s, Catalogue& catalogue, const TargetContext& ctx,
                              std::int32_t& answer) {
  // Declared before the Conversation, so it is destroyed after it and the lease still holds while
  // the session is ended.
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = nullptr;
  const PartDescription* description = nullptr;
  if (std::int32_t r = FindPart(catalogue, ctx, part, description); r != VANTIC_OK)
    return r;
  // Answered without connecting, and before checkIdAnswer is consulted.
  if (!description->idAddress) {
    ReportNoIdRegister(s, "CheckDeviceID", *description);
    answer = 2;
    return VANTIC_OK;
  }
  Conversation talk(s, "CheckDeviceID");
  if (Status st = talk.Open(); !st.Ok())
    return talk.Fail(st, Step::Connect);
  bool matches = false;
  std::string why;
  if (Status st = Identify(talk.client(), *description, matches, why); !st.Ok())
    return talk.Fail(st, Step::Identify);
  if (!matches)
    talk.Report(why);
  answer = matches ? 0 : 2;
  // Replaces the answer only after the ID step; a mismatch has already been reported.
  if (s.checkIdAnswer)
    answer = *s.checkIdAnswer;
  return talk.Finish(VANTIC_OK);
}

std::int32_t GdbReadChecksum(const Settings& s, Catalogue& catalogue, const TargetContext& ctx,
                             std::int32_t& value) {
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = nullptr;
  const PartDescription* description = nullptr;
  if (std::int32_t r = FindPart(catalogue, ctx, part, description); r != VANTIC_OK)
    return r;
  if (!description->idAddress) {
    ReportNoIdRegister(s, "ReadChecksum", *description);
    return VANTIC_E_WRONG_TARGET;
  }
  Conversation talk(s, "ReadChecksum");
  if (Status st = talk.Open(); !st.Ok())
    return talk.Fail(st, Step::Connect);
  bool matches = false;
  std::string why;
  if (Status st = Identify(talk.client(), *description, matches, why); !st.Ok())
    return talk.Fail(st, Step::Identify);
  if (!matches) {
    talk.Report(why);
    return talk.Finish(VANTIC_E_WRONG_TARGET);
  }
  std::vector<std::uint8_t> flash;
  if (Status st = talk.client().ReadMemory(description->flashBase, part->flashSize, flash);
      !st.Ok()) {
    return talk.Fail(st, Step::Read);
  }
  std::int32_t sum = ByteSum(flash.data(), flash.size());
  std::int32_t result = talk.Finish(VANTIC_OK);
  // value stays untouched unless the detach succeeded as well.
  if (result == VANTIC_OK)
    value = sum;
  return result;
}

std::int32_t GdbUpdateTarget(const Settings& s, Catalogue& catalogue, const TargetContext& ctx) {
  TargetLease lease;
  if (!lease.Owned())
    return VANTIC_E_NOT_RESPONDING;
  const PartRecord* part = nullptr;
  const PartDescription* description = nullptr;
  if (std::int32_t r = FindPart(catalogue, ctx, part, description); r != VANTIC_OK)
    return r;
  if (!description->idAddress) {
    ReportNoIdRegister(s, "UpdateTarget", *description);
    return VANTIC_E_WRONG_TARGET;
  }
  // Everything the job needs is taken from the record now; the program may
  // change the record while the chip is being programmed.
  TargetContext job = ctx;
  std::vector<std::uint8_t> image;
  // A refused job returns before connecting, so the chip is not touched.
  if (auto refused = JobImage(*part, job, image))
    return *refused;

  Conversation talk(s, "UpdateTarget");
  if (Status st = talk.Open(); !st.Ok())
    return talk.Fail(st, Step::Connect);
  bool matches = false;
  std::string why;
  if (Status st = Identify(talk.client(), *description, matches, why); !st.Ok())
    return talk.Fail(st, Step::Identify);
  if (!matches) {
    talk.Report(why);
    return talk.Finish(VANTIC_E_WRONG_TARGET);
  }

  Progress progress(job.notifyWindow);
  progress.Show();
  progress.Stage(VANTIC_STATUS_PROGRAMMING);
  // Program, Verify and Restart have dealt with the conversation when they fail, so their result
  // is returned without Finish.
  if (std::int32_t r = Program(talk, *description, progress, image); r != VANTIC_OK)
    return r;
  progress.Stage(VANTIC_STATUS_VERIFYING);
  if (std::int32_t r = Verify(talk, *description, progress, image); r != VANTIC_OK)
    return r;
  // Comes after verifying and before Finish, whose detach lets the target run.
  if (std::int32_t r = Restart(talk, s, image); r != VANTIC_OK)
    return r;
  return talk.Finish(VANTIC_OK);
}

}  // namespace vantic
