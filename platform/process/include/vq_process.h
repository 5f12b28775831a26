/*
 * vq_process.h - process-wide services shared by FlashQuill and the adapter
 * library (libvq_process.so, Qt-free, one instance per process).
 *
 * 32-bit handles. Records exchanged with the adapter library keep 4-byte
 * fields for addresses; these functions map addresses of memory blocks and
 * windows to 32-bit handles and back. Handle 0 always means "none".
 *
 * Window messages. A window registers a procedure together with the thread it
 * lives on. vqSendMessage() behaves like a cross-thread SendMessage: from the
 * window's own thread it is a direct call; from any other thread the call is
 * handed to the installed dispatcher, which runs it on the window's thread,
 * and the sender blocks until the procedure has returned. A message to a
 * handle that is not (or no longer) registered is dropped, never waited on.
 */
#ifndef VQ_PROCESS_H
#define VQ_PROCESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VQ_PROCESS_BUILDING)
#define VQ_PROCESS_API __attribute__((visibility("default")))
#else
#define VQ_PROCESS_API
#endif

typedef uint32_t vq_handle;

/* ---- Memory blocks ------------------------------------------------------ */
/* Issues a new handle for the block at `address` (0 for NULL), also when the
 * block already has one. The block stays owned by the caller; the handle only
 * names it. Handles of blocks and windows come from one increasing counter,
 * so a released value is not issued again until 2^32 - 1 more handles were. */
VQ_PROCESS_API vq_handle vqBlockHandle(void* address);
/* The block's address, or NULL for 0 and for a released or unknown handle. */
VQ_PROCESS_API void* vqBlockAddress(vq_handle handle);
/* Forgets the handle (not the block). Unknown handles are ignored. */
VQ_PROCESS_API void vqReleaseBlockHandle(vq_handle handle);

/* ---- Windows and messages ------------------------------------------------ */
typedef intptr_t (*vq_window_proc)(void* self, uint32_t message, uintptr_t wparam, intptr_t lparam);

/* Registers a window living on the calling thread. Returns its handle. */
VQ_PROCESS_API vq_handle vqRegisterWindow(vq_window_proc proc, void* self);
/* Unregisters it; pending and later messages to it are dropped, and senders
 * waiting on pending ones return 0 at once. Must be called on the window's
 * own thread. */
VQ_PROCESS_API void vqUnregisterWindow(vq_handle window);
/* Delivers a message. Returns 1 when the procedure ran (its result stored in
 * *result when result is not NULL), 0 when the message was dropped. */
VQ_PROCESS_API int vqSendMessage(vq_handle window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam, intptr_t* result);

/* A dispatcher runs `task(arg)` on `thread` soon (the thread a window was
 * registered on). It must not run it inline on another thread; a task run on
 * the wrong thread drops its message. Each task should be run once: it releases
 * its sender and frees its data (a task for a window that is gone only drops
 * the message). The dispatcher must not install another dispatcher from within. */
typedef void (*vq_dispatch_fn)(void* dispatcher, uint64_t thread, void (*task)(void*), void* arg);
/* Installs the program's dispatcher (Qt for the window, console for a command
 * line); NULL removes it. Without one, cross-thread messages are dropped.
 * When this returns, the previous dispatcher is no longer called and may be
 * destroyed; tasks it had queued may still be run. */
VQ_PROCESS_API void vqInstallDispatcher(vq_dispatch_fn dispatch, void* dispatcher);
/* An identifier of the calling thread, as passed to the dispatcher. */
VQ_PROCESS_API uint64_t vqCurrentThread(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* VQ_PROCESS_H */
