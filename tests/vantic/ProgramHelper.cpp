// vantic_program PART FILE: programs FILE into the part through the adapter
// library, as one program of a production line would, and prints the
// result. The settings come from the environment (VANTIC_*). Exit code 0 on
// success, 1 on an adapter result, 2 on a usage error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "vantic.h"
#include "vq_process.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vantic_program PART FILE\n");
    return 2;
  }
  PartRecord* list = nullptr;
  GetPartNoLists(&list);
  const PartRecord* part = nullptr;
  for (PartRecord* r = list; r != nullptr && r->listed != -1; ++r) {
    if (std::strcmp(r->name, argv[1]) == 0)
      part = r;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::vector<std::uint8_t> code((std::istreambuf_iterator<char>(in)), {});
  if (part == nullptr || code.empty()) {
    std::fprintf(stderr, "vantic_program: unknown part or empty file\n");
    return 2;
  }
  TargetContext ctx{};
  ctx.partId = part->partId;
  std::memcpy(ctx.partName, part->name, sizeof ctx.partName);
  ctx.options[0].index = -1;
  ctx.ispState = 0xFF;
  ctx.fillByte = part->defaultFill;
  ctx.codeImage = vqBlockHandle(code.data());
  ctx.codeSize = static_cast<std::uint32_t>(code.size());
  const std::int32_t result = UpdateTarget(&ctx);
  vqReleaseBlockHandle(ctx.codeImage);
  std::printf("result 0x%08X\n", static_cast<unsigned>(result));
  return result == VANTIC_OK ? 0 : 1;
}
