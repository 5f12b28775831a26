/*
 * vantic.h - the programming-adapter library's public C interface.
 *
 * FlashQuill reaches the adapter, the part catalogue, the default ISP code
 * and the VQP project format only through the ten functions below. Any
 * library that exports them with these arguments, results and progress
 * messages can replace libvantic.so.
 *
 * Records are fixed-layout, little-endian and packed exactly as declared;
 * every size and offset is checked at compile time at the end of this file.
 *
 * Addresses inside records. The records keep 4-byte fields where the
 * original 32-bit layout held addresses (TargetContext.codeImage,
 * TargetContext.notifyWindow, OptionEntry.choices). A 64-bit pointer does not
 * fit there, so those fields carry 32-bit handles issued by the shared
 * process services (platform/process/include/vq_process.h):
 *   - memory blocks:  vqBlockHandle() / vqBlockAddress()
 *   - windows:        vqRegisterWindow() / vqSendMessage()
 * Whoever reads such a field resolves the handle; 0 means "none".
 *
 * Texts in records are 8-bit, NUL-terminated byte strings. On this platform
 * the "ANSI" code page is UTF-8; option labels carry their Chinese half in
 * code page 936 (GBK). The adapter's firmware text in GetCarrowInformation is
 * UTF-16LE (char16_t), since wchar_t is 4 bytes here.
 */
#ifndef VANTIC_H
#define VANTIC_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VANTIC_BUILDING)
#define VANTIC_API __attribute__((visibility("default")))
#else
#define VANTIC_API
#endif

/* ---- Result codes --------------------------------------------------------
 * 0 success; bit VANTIC_ERROR_BIT set: library error whose low 16 bits select
 * a row of the library error texts; -1 from SaveVQP/LoadVQP: the caller shows
 * nothing; any other value: a platform error code (errno on this platform). */
#define VANTIC_OK 0
#define VANTIC_NO_MESSAGE (-1)
#define VANTIC_ERROR_BIT 0x20000000
#define VANTIC_ERROR(low) ((int32_t)(VANTIC_ERROR_BIT | (low)))

#define VANTIC_E_INTERNAL VANTIC_ERROR(1)
#define VANTIC_E_PART_NOT_SUPPORTED VANTIC_ERROR(2)
#define VANTIC_E_VQP_BAD_FORMAT VANTIC_ERROR(3)
#define VANTIC_E_PROGRAM_CODE VANTIC_ERROR(4)
#define VANTIC_E_PROGRAM_OPTIONS VANTIC_ERROR(5)
#define VANTIC_E_PROGRAM_OFFLINE VANTIC_ERROR(6)
#define VANTIC_E_NO_ADAPTER VANTIC_ERROR(7)
#define VANTIC_E_CHECKSUM VANTIC_ERROR(8)
#define VANTIC_E_VOLTAGE VANTIC_ERROR(9)
#define VANTIC_E_NOT_RESPONDING VANTIC_ERROR(10)
#define VANTIC_E_WRONG_TARGET VANTIC_ERROR(11)
#define VANTIC_E_OFFLINE_UNSUPPORTED VANTIC_ERROR(12)
#define VANTIC_E_OLD_ADAPTER VANTIC_ERROR(20)

/* ---- Progress messages sent to TargetContext.notifyWindow ---------------
 * The first parameter is unused; the second carries the value. */
#define VANTIC_WM_APP 0x8000u
#define VANTIC_MSG_PROGRESS_POS (VANTIC_WM_APP + 5)  /* 0..100 */
#define VANTIC_MSG_PROGRESS_SHOW (VANTIC_WM_APP + 6) /* 0 hide, 5 show */
#define VANTIC_MSG_STATUS (VANTIC_WM_APP + 7)        /* 0 none, 1 programming, 2 verifying */
#define VANTIC_SHOW_HIDE 0
#define VANTIC_SHOW_SHOW 5
#define VANTIC_STATUS_NONE 0
#define VANTIC_STATUS_PROGRAMMING 1
#define VANTIC_STATUS_VERIFYING 2

/* ---- Option kinds --------------------------------------------------------- */
#define OPTION_CHECK 128
#define OPTION_LIST 133

#define VANTIC_MAX_OPTIONS 20
#define VANTIC_CARROW_INFO_SIZE 272

#pragma pack(push, 1)

/* One hardware option value of the job (12 bytes). */
typedef struct OptionValue {
  int32_t key;   /* the option's key from its OptionEntry */
  int32_t value; /* 0/1 for check options, the chosen item's number for lists */
  int32_t index; /* position of the OptionEntry in PartRecord.options; -1 ends the list */
} OptionValue;

/* One hardware option definition of a part (164 bytes). */
typedef struct OptionEntry {
  int32_t present;      /* 1 exists, -1 ends the list, other values skipped */
  int32_t kind;         /* OPTION_CHECK or OPTION_LIST */
  char name[16];        /* caption; "ISP-memory", "IAP-memory", "BOOT_MS" have roles */
  char label[128];      /* "English|Chinese", the Chinese half in code page 936 */
  int32_t defaultValue; /* initial value of the option slot */
  int32_t key;          /* unique within the part */
  uint32_t choices;     /* block handle of "text,number|text,number..." or 0 */
} OptionEntry;

/* One part of the catalogue (3364 bytes). The catalogue ends with a record
 * whose `listed` is -1. Owned by the library for the whole run. */
typedef struct PartRecord {
  int32_t listed;    /* 1 listed, -1 end of catalogue, other values not listed */
  char name[32];     /* part name */
  uint16_t seriesId; /* offset 36 */
  uint8_t reserved38[2];
  int32_t partId;      /* offset 40 */
  uint32_t flashSize;  /* offset 44: code flash size in bytes */
  int32_t unitSize;    /* offset 48: 512 prints sizes with one decimal on the form */
  uint8_t defaultFill; /* offset 52: 0x00 or 0xFF */
  uint8_t reserved53[15];
  int32_t ispOptionIndex;        /* offset 68: index of "ISP-memory" in options, or -1 */
  int32_t iapOptionIndex;        /* offset 72: index of "IAP-memory" in options, or -1 */
  uint8_t customerStringSupport; /* offset 76 */
  uint8_t reserved77[3];
  OptionEntry options[VANTIC_MAX_OPTIONS]; /* offset 80 */
  uint8_t chipChecksumSupport;             /* offset 3360 */
  uint8_t reserved3361[3];
} PartRecord;

/* The one job record shared between the program and the library (1936 bytes). */
typedef struct TargetContext {
  int32_t partId;                          /* 0x000 */
  char partName[32];                       /* 0x004 */
  OptionValue options[VANTIC_MAX_OPTIONS]; /* 0x024 */
  uint32_t codeImage;                      /* 0x114: block handle of the code */
  uint32_t codeImage2;                     /* 0x118: always 0 from the program */
  char projectPath[260];                   /* 0x11C */
  char formTo[260];                        /* 0x220 */
  char formFrom[260];                      /* 0x324 */
  char formPartNo[260];                    /* 0x428 */
  char codeFileName[260];                  /* 0x52C */
  uint32_t codeSize;                       /* 0x630 */
  uint16_t codeChecksum;                   /* 0x634 */
  uint16_t chipChecksum;                   /* 0x636 */
  char ispFileName[260];                   /* 0x638 */
  uint8_t customerId;                      /* 0x73C */
  uint8_t customerString[16];              /* 0x73D: zero-padded, not NUL-terminated */
  uint8_t formatTag;                       /* 0x74D: 31 before every save */
  uint8_t ispState;                        /* 0x74E: 0xFF none, 0 default, 1 user file */
  uint8_t reserved74F[3];
  uint16_t appVersion; /* 0x752: major * 256 + minor */
  uint8_t saveTime[6]; /* 0x754: year-2000, month, day, h, m, s */
  uint8_t reserved75A[2];
  uint32_t randomKey;       /* 0x75C */
  uint16_t atpgKey;         /* 0x760 */
  uint8_t saveChipChecksum; /* 0x762 */
  uint8_t reserved763;
  uint8_t serialEnabled;       /* 0x764 */
  uint8_t serialAutoIncrement; /* 0x765 */
  uint8_t reserved766[2];
  uint32_t serialAddress;   /* 0x768 */
  uint8_t serialString[12]; /* 0x76C: 0xFF-padded, no NUL */
  uint32_t serialNumber;    /* 0x778 */
  uint8_t reserved77C[2];
  uint16_t maxCounter; /* 0x77E */
  uint8_t reserved780[4];
  uint32_t notifyWindow; /* 0x784: window handle, 0 none */
  int32_t fillUnused;    /* 0x788 */
  uint8_t fillByte;      /* 0x78C */
  uint8_t reserved78D[3];
} TargetContext;

#pragma pack(pop)

/* ---- The ten functions ----------------------------------------------------- */

/* Stores the address of the catalogue array in *list. Result not examined. */
VANTIC_API int32_t GetPartNoLists(PartRecord** list);
/* *supported preset 0 by the caller; result 0 with 0 means unsupported. */
VANTIC_API int32_t IsSupportOffLineMode(int32_t* supported);
/* Fills a 272-byte record: bytes 0..259 UTF-16LE firmware text, 260..267
 * hardware bytes. VANTIC_E_NO_ADAPTER when no adapter is connected. */
VANTIC_API int32_t GetCarrowInformation(uint8_t* info);
/* *data becomes a malloc'ed block the caller frees with free(); size 0 = none. */
VANTIC_API int32_t GetISPCodeFromDll(int32_t partId, uint8_t** data, uint32_t* size);
/* *answer preset -1: 0 pass, 1 locked, 2 ID mismatch, else unexpected. */
VANTIC_API int32_t CheckDeviceID(TargetContext* ctx, int32_t* answer);
/* *value preset 0; its low 16 bits are the chip checksum. */
VANTIC_API int32_t ReadChecksum(TargetContext* ctx, int32_t* value);
/* Worker-thread calls; progress goes to ctx->notifyWindow. */
VANTIC_API int32_t UpdateTarget(TargetContext* ctx);
VANTIC_API int32_t OffLineMode(TargetContext* ctx);
/* Project files at ctx->projectPath. LoadVQP mode 0 sets at least partId;
 * mode 1 fills the job, codeImage a handle to a block the library owns until
 * the next load. */
VANTIC_API int32_t SaveVQP(TargetContext* ctx);
VANTIC_API int32_t LoadVQP(TargetContext* ctx, int32_t mode);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout checks ------------------------------------------------------- */
#ifdef __cplusplus
#define VANTIC_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define VANTIC_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif
#define VANTIC_CHECK_FIELD(type, field, off) \
  VANTIC_STATIC_ASSERT(offsetof(type, field) == (off), #type "." #field " offset")

VANTIC_STATIC_ASSERT(sizeof(OptionValue) == 12, "OptionValue size");
VANTIC_CHECK_FIELD(OptionValue, key, 0);
VANTIC_CHECK_FIELD(OptionValue, value, 4);
VANTIC_CHECK_FIELD(OptionValue, index, 8);

VANTIC_STATIC_ASSERT(sizeof(OptionEntry) == 164, "OptionEntry size");
VANTIC_CHECK_FIELD(OptionEntry, present, 0);
VANTIC_CHECK_FIELD(OptionEntry, kind, 4);
VANTIC_CHECK_FIELD(OptionEntry, name, 8);
VANTIC_CHECK_FIELD(OptionEntry, label, 24);
VANTIC_CHECK_FIELD(OptionEntry, defaultValue, 152);
VANTIC_CHECK_FIELD(OptionEntry, key, 156);
VANTIC_CHECK_FIELD(OptionEntry, choices, 160);

VANTIC_STATIC_ASSERT(sizeof(PartRecord) == 3364, "PartRecord size");
VANTIC_CHECK_FIELD(PartRecord, listed, 0);
VANTIC_CHECK_FIELD(PartRecord, name, 4);
VANTIC_CHECK_FIELD(PartRecord, seriesId, 36);
VANTIC_CHECK_FIELD(PartRecord, partId, 40);
VANTIC_CHECK_FIELD(PartRecord, flashSize, 44);
VANTIC_CHECK_FIELD(PartRecord, unitSize, 48);
VANTIC_CHECK_FIELD(PartRecord, defaultFill, 52);
VANTIC_CHECK_FIELD(PartRecord, ispOptionIndex, 68);
VANTIC_CHECK_FIELD(PartRecord, iapOptionIndex, 72);
VANTIC_CHECK_FIELD(PartRecord, customerStringSupport, 76);
VANTIC_CHECK_FIELD(PartRecord, options, 80);
VANTIC_CHECK_FIELD(PartRecord, chipChecksumSupport, 3360);

VANTIC_STATIC_ASSERT(sizeof(TargetContext) == 1936, "TargetContext size");
VANTIC_CHECK_FIELD(TargetContext, partId, 0x000);
VANTIC_CHECK_FIELD(TargetContext, partName, 0x004);
VANTIC_CHECK_FIELD(TargetContext, options, 0x024);
VANTIC_CHECK_FIELD(TargetContext, codeImage, 0x114);
VANTIC_CHECK_FIELD(TargetContext, codeImage2, 0x118);
VANTIC_CHECK_FIELD(TargetContext, projectPath, 0x11C);
VANTIC_CHECK_FIELD(TargetContext, formTo, 0x220);
VANTIC_CHECK_FIELD(TargetContext, formFrom, 0x324);
VANTIC_CHECK_FIELD(TargetContext, formPartNo, 0x428);
VANTIC_CHECK_FIELD(TargetContext, codeFileName, 0x52C);
VANTIC_CHECK_FIELD(TargetContext, codeSize, 0x630);
VANTIC_CHECK_FIELD(TargetContext, codeChecksum, 0x634);
VANTIC_CHECK_FIELD(TargetContext, chipChecksum, 0x636);
VANTIC_CHECK_FIELD(TargetContext, ispFileName, 0x638);
VANTIC_CHECK_FIELD(TargetContext, customerId, 0x73C);
VANTIC_CHECK_FIELD(TargetContext, customerString, 0x73D);
VANTIC_CHECK_FIELD(TargetContext, formatTag, 0x74D);
VANTIC_CHECK_FIELD(TargetContext, ispState, 0x74E);
VANTIC_CHECK_FIELD(TargetContext, appVersion, 0x752);
VANTIC_CHECK_FIELD(TargetContext, saveTime, 0x754);
VANTIC_CHECK_FIELD(TargetContext, randomKey, 0x75C);
VANTIC_CHECK_FIELD(TargetContext, atpgKey, 0x760);
VANTIC_CHECK_FIELD(TargetContext, saveChipChecksum, 0x762);
VANTIC_CHECK_FIELD(TargetContext, serialEnabled, 0x764);
VANTIC_CHECK_FIELD(TargetContext, serialAutoIncrement, 0x765);
VANTIC_CHECK_FIELD(TargetContext, serialAddress, 0x768);
VANTIC_CHECK_FIELD(TargetContext, serialString, 0x76C);
VANTIC_CHECK_FIELD(TargetContext, serialNumber, 0x778);
VANTIC_CHECK_FIELD(TargetContext, maxCounter, 0x77E);
VANTIC_CHECK_FIELD(TargetContext, notifyWindow, 0x784);
VANTIC_CHECK_FIELD(TargetContext, fillUnused, 0x788);
VANTIC_CHECK_FIELD(TargetContext, fillByte, 0x78C);

#undef VANTIC_CHECK_FIELD
#undef VANTIC_STATIC_ASSERT

#endif /* VANTIC_H */
