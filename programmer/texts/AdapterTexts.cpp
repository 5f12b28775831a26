/*
 * Holds the adapter choice's texts as tables whose rows pair a key with an English and a Chinese
 * text.
 */
#include "AdapterTexts.h"

#include "ControlIds.h"

namespace fq::texts {

namespace {
// Closes each table here; code walking a table stops at this key, so a row after it would not be
// reached.
constexpr TextTable kEnd{kEndOfTable, "", ""};
}  // namespace

const TextTable AdapterMenuItem[] = {
    {0, "Adapter…", "适配器…"},
    kEnd,
};

const TextTable AdapterTitle[] = {
    {0, "Adapter", "适配器"},
    kEnd,
};

// Text after "|" becomes the control's tooltip, so both languages need the bar.
const TextTable AdapterTexts[] = {
    {id::kAdapterSimulated, "Simulated(&S)|The library's simulated adapter; no hardware",
     "模拟(&S)|库内的模拟适配器，无需硬件"},
    {id::kAdapterGdb, "GDB server(&G)|A debug probe's GDB server, or a probe that is one",
     "GDB 服务器(&G)|调试探针的 GDB 服务器，或本身即是 GDB 服务器的探针"},
    {id::kAdapterAddressLabel, "Address :", "地址 :"},
    {id::kAdapterAddressHint, "HOST:PORT, unix:PATH or a device path such as /dev/ttyACM0",
     "主机:端口、unix:路径或设备路径，例如 /dev/ttyACM0"},
    {id::kOk, "OK", "确定"},
    {id::kCancel, "Cancel", "取消"},
    kEnd,
};

// Both languages keep one "%s", since one address is filled in.
const TextTable AdapterMessages[] = {
    {kAdapterBadAddress,
     "\"%s\" is not a GDB server address.\nUse HOST:PORT (127.0.0.1:3333), unix:PATH or a "
     "device path such as /dev/ttyACM0.",
     "\"%s\" 不是 GDB 服务器地址。\n请使用 主机:端口 (127.0.0.1:3333)、unix:路径或设备路径，"
     "例如 /dev/ttyACM0。"},
    kEnd,
};

}  // namespace fq::texts
