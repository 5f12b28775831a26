/*
 * A firmware for the nRF51 (QEMU's micro:bit machine): prints one line on
 * UART0 and sleeps. The eight characters after "vantic firmware " are a tag
 * the tests replace in the binary image, so each programmed target can be
 * told apart by what it prints.
 */
#include <stdint.h>

#define UART0 0x40002000u
#define UART(offset) (*(volatile uint32_t*)(UART0 + (offset)))
#define UART_TASKS_STARTTX 0x008u
#define UART_EVENTS_TXDRDY 0x11Cu
#define UART_ENABLE 0x500u
#define UART_PSELTXD 0x50Cu
#define UART_TXD 0x51Cu
#define UART_BAUDRATE 0x524u
#define UART_ENABLE_ON 4u
#define UART_BAUD_115200 0x01D7E000u
#define MICROBIT_TX_PIN 24u

extern uint32_t __stack_top;
void Reset(void);

static void Sleep(void) {
  for (;;)
    __asm volatile("wfi");
}

__attribute__((section(".vectors"), used)) const void* const kVectors[16] = {
    &__stack_top, (const void*)Reset, (const void*)Sleep, (const void*)Sleep};

__attribute__((used)) static const char kBanner[] = "vantic firmware 00000000 running\r\n";

void Reset(void) {
  /* Read through a volatile pointer, so the text stays in the image as
   * bytes a test can patch. */
  const volatile char* text = kBanner;
  UART(UART_PSELTXD) = MICROBIT_TX_PIN;
  UART(UART_BAUDRATE) = UART_BAUD_115200;
  UART(UART_ENABLE) = UART_ENABLE_ON;
  UART(UART_TASKS_STARTTX) = 1;
  for (unsigned i = 0; text[i] != '\0'; ++i) {
    UART(UART_EVENTS_TXDRDY) = 0;
    UART(UART_TXD) = (uint8_t)text[i];
    while (UART(UART_EVENTS_TXDRDY) == 0) {
    }
  }
  Sleep();
}
