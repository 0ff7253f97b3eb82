// What cube-capture can write: one interface that every output answers, and one table of the
// formats, each with its option, its lines of --help, when it is written and what writes it.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "pictures/output_file.h"
#include "pictures/shown_frame.h"
#include "virtual_pc/machine.h"

// One output, in the order of a run: opened before the demo starts, shown the picture of every
// refresh while it runs, closed once it has ended.
class CaptureOutput {
  public:
    virtual ~CaptureOutput() = default;

    // False, with the reason, when the file cannot be written.
    virtual bool Open(const std::string& path, const Enlargement& enlargement,
                      std::string& error) = 0;
    // Where it goes, for the comparison with the other outputs.
    virtual const OutputFile& File() const = 0;
    // False, with the reason, once a write has failed.
    virtual bool Show(const Picture& picture, std::string& error) = 0;

    enum class Closed {
        Written,     // the file is in place
        NotWritten,  // there was nothing to write (no mode 13h frame); the reason says so
        Failed,      // a write failed, for the reason given
    };
    // Writes what is left from the machine as the demo left it, and puts the file in place.
    virtual Closed Close(const Machine& pc, std::string& error) = 0;
};

struct CaptureFormat {
    const char* Option;  // --name FILE
    const char* Usage;   // its lines of --help after "--name FILE", one line break between them
    // Written frame by frame as the demo runs (a failed write ends the run at once), so whole
    // once the demo ends: these are closed before the outputs made at the end.
    bool Streamed;
    std::unique_ptr<CaptureOutput> (*Make)();
};

// Every format, in the order --help lists them and the outputs are opened and compared.
std::span<const CaptureFormat> CaptureFormats();
