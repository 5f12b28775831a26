/*
 * Turns a catalogue text file into the packed records that programs read through the C interface,
 * and keeps one result per path. CatalogueFor reads the file, passes its text to
 * ParseCatalogueText and the parsed parts to Build, then stores the outcome, good or bad, for
 * later calls. Build copies the descriptions into a zeroed array closed by a record whose listed
 * is -1. The lookups search that array, or the descriptions kept in the same order, from the
 * front.
 */
#include "Catalogue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "CodePage.h"
#include "vq_process.h"

namespace vantic {

namespace {

constexpr std::size_t kMaxCatalogueFileSize = 4u << 20;

// "English|Chinese" with the Chinese half converted to code page 936.
std::string GbkLabel(const std::string& utf8) {
  // Only the bytes after the first bar are converted; a label without a bar stays in UTF-8 as a
  // whole.
  std::size_t bar = utf8.find('|');
  if (bar == std::string::npos)
    return utf8;
  return utf8.substr(0, bar + 1) + platform::Utf8ToGbk(std::string_view(utf8).substr(bar + 1));
}

std::int32_t IndexByName(const PartDescription& part, std::int32_t given, const char* name) {
  // Only -2 starts the search by name. Any other given index, including an explicit -1 for "none",
  // is used as it is.
  if (given != -2)
    return given;
  for (std::size_t i = 0; i < part.options.size(); ++i) {
    if (part.options[i].name == name)
      return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Cuts the text at size - 1 bytes so that the last byte stays zero and ends the string: a 16-byte
// field keeps at most 15 bytes of text. size must not be 0.
void CopyText(char* field, std::size_t size, const std::string& text) {
  std::memset(field, 0, size);
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

int ReadWholeFile(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr)
    return errno;
  char buffer[65536];
  int result = 0;
  for (;;) {
    std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    out.append(buffer, n);
    // Tested after each block, so out can pass the limit by at most one buffer before EFBIG ends
    // the loop.
    if (out.size() > kMaxCatalogueFileSize) {
      result = EFBIG;
      break;
    }
    // A short read means end of file or an error. EIO stands in when errno is 0, so a failed read
    // is not returned as success.
    if (n < sizeof buffer) {
      if (std::ferror(f))
        result = errno != 0 ? errno : EIO;
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace

std::unique_ptr<Catalogue> Catalogue::Empty() {
  std::unique_ptr<Catalogue> c(new Catalogue);
  c->records_ = std::make_unique<PartRecord[]>(1);
  std::memset(c->records_.get(), 0, sizeof(PartRecord));
  c->records_[0].listed = -1;
  return c;
}

std::unique_ptr<Catalogue> Catalogue::Build(const std::vector<PartDescription>& parts,
                                            std::string& error) {
  // Labels are checked before any choice handle is issued, so a refused
  // catalogue leaves no handle naming freed text.
  std::vector<std::vector<std::string>> labels(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (const OptionDescription& option : parts[p].options) {
      labels[p].push_back(GbkLabel(option.label));
      // Measured after the conversion, because those are the bytes stored: 127 fit in the 128-byte
      // field, the last one being the NUL.
      if (labels[p].back().size() >= sizeof(OptionEntry::label)) {
        error = "part " + parts[p].name + ", option " + option.name + ": label has " +
                std::to_string(labels[p].back().size()) + " bytes in code page 936, at most " +
                std::to_string(sizeof(OptionEntry::label) - 1) + " fit";
        return Empty();
      }
    }
  }
  std::unique_ptr<Catalogue> c(new Catalogue);
  c->descriptions_ = parts;
  c->count_ = parts.size();
  // One record more than there are parts, for the end mark. Zeroing also settles the reserved
  // bytes and the unused option slots.
  c->records_ = std::make_unique<PartRecord[]>(parts.size() + 1);
  std::memset(c->records_.get(), 0, sizeof(PartRecord) * (parts.size() + 1));
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const PartDescription& description = parts[p];
    PartRecord& r = c->records_[p];
    r.listed = description.listed;
    CopyText(r.name, sizeof r.name, description.name);
    r.seriesId = description.seriesId;
    r.partId = description.partId;
    r.flashSize = description.flashSize;
    r.unitSize = description.unitSize;
    r.defaultFill = description.defaultFill;
    r.ispOptionIndex = IndexByName(description, description.ispIndex, "ISP-memory");
    r.iapOptionIndex = IndexByName(description, description.iapIndex, "IAP-memory");
    r.customerStringSupport = description.customerString ? 1 : 0;
    r.chipChecksumSupport = description.chipChecksum ? 1 : 0;
    std::size_t o = 0;
    for (; o < description.options.size(); ++o) {
      const OptionDescription& option = description.options[o];
      // r.options has VANTIC_MAX_OPTIONS slots, so a description must not carry more options than
      // that.
      OptionEntry& e = r.options[o];
      e.present = option.present;
      e.kind = option.kind;
      CopyText(e.name, sizeof e.name, option.name);
      CopyText(e.label, sizeof e.label, labels[p][o]);
      e.defaultValue = option.defaultValue;
      e.key = option.key;
      if (option.hasChoices) {
        // Each text gets its own heap block, whose address stays the same while choiceTexts_
        // grows; the handle in the record depends on that. Without choices the field keeps 0,
        // meaning none.
        auto text = std::make_unique<char[]>(option.choices.size() + 1);
        std::memcpy(text.get(), option.choices.c_str(), option.choices.size() + 1);
        e.choices = vqBlockHandle(text.get());
        c->choiceTexts_.push_back(std::move(text));
      }
    }
    // Three options put the end mark in options[3]. A full table has no end mark, so readers must
    // also stop at VANTIC_MAX_OPTIONS.
    if (o < VANTIC_MAX_OPTIONS)
      r.options[o].present = -1;
  }
  c->records_[parts.size()].listed = -1;
  return c;
}

const PartRecord* Catalogue::Find(std::int32_t partId) const {
  // count_ leaves out the end record, whose zeroed partId would otherwise match a search for 0.
  for (std::size_t i = 0; i < count_; ++i) {
    if (records_[i].partId == partId)
      return &records_[i];
  }
  return nullptr;
}

// descriptions_ has the order of the records, so for the same id this gives the description that
// belongs to the record from Find.
const PartDescription* Catalogue::FindDescription(std::int32_t partId) const {
  for (const PartDescription& description : descriptions_) {
    if (description.partId == partId)
      return &description;
  }
  return nullptr;
}

const PartRecord* Catalogue::FindByName(const std::string& name) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (name == records_[i].name)
      return &records_[i];
  }
  return nullptr;
}

Catalogue& CatalogueFor(const std::string& path, std::int32_t& result) {
  struct Loaded {
    std::unique_ptr<Catalogue> catalogue;
    std::int32_t result = 0;
  };
  // Never destroyed: programs keep addresses into these records until exit.
  static std::mutex* mutex = new std::mutex;
  static auto* loaded = new std::map<std::string, Loaded>;

  // Held while the file is read and built, so threads asking for a new path at the same time load
  // it once and the later ones wait.
  std::lock_guard<std::mutex> lock(*mutex);
  auto it = loaded->find(path);
  // Failed loads are stored too: a file corrected during the run is not read again. Paths are
  // compared as spelled, so two spellings of one file give two catalogues.
  if (it == loaded->end()) {
    Loaded entry;
    std::string text;
    if (int err = ReadWholeFile(path, text); err != 0) {
      std::fprintf(stderr, "libvantic: cannot read the part catalogue %s: %s\n", path.c_str(),
                   std::strerror(err));
      entry.catalogue = Catalogue::Empty();
      entry.result = err;
    } else {
      CatalogueText parsed = ParseCatalogueText(text);
      std::string error = parsed.error;
      if (error.empty())
        entry.catalogue = Catalogue::Build(parsed.parts, error);
      // Covers errors from the parser, where no catalogue was built yet, and from Build.
      if (!error.empty()) {
        std::fprintf(stderr, "libvantic: part catalogue %s: %s\n", path.c_str(), error.c_str());
        entry.catalogue = Catalogue::Empty();
        entry.result = VANTIC_E_INTERNAL;
      }
    }
    it = loaded->emplace(path, std::move(entry)).first;
  }
  result = it->second.result;
  return *it->second.catalogue;
}

}  // namespace vantic
