// The interrupt handlers that the platform installs while the program runs.
    .code16
    .text
// Ctrl-Break (int 1Bh, called by the BIOS keyboard handler): only record the request.
    .globl DosBreakHandler
DosBreakHandler:
    movb $1, %cs:BreakRequested
    iret

// Ctrl-C seen by DOS (int 23h): ignore it, so that DOS goes on with what it was doing.
    .globl DosControlCHandler
DosControlCHandler:
    iret

    .section .note.GNU-stack, "", @progbits
