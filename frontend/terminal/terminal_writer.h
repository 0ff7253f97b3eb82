// The terminal's writer thread and its one-picture mailbox. The program runs on its own thread
// and posts each picture; the writer paints the newest one. When the terminal is slower than
// the display the writer simply finds a newer picture waiting, and the pictures in between are
// never drawn, so the program never waits for the terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "frontend/terminal/terminal_painter.h"

class TerminalWriter {
  public:
    // resized: set when the terminal's size changed; measure: its size then. abandon: set when
    // Finish gives up, for the output to stop waiting on a blocked terminal.
    TerminalWriter(TerminalPainter& painter, std::atomic<bool>& resized,
                   std::function<TerminalSize()> measure, std::atomic<bool>& abandon);
    ~TerminalWriter();
    TerminalWriter(const TerminalWriter&) = delete;
    TerminalWriter& operator=(const TerminalWriter&) = delete;

    // From the program's thread: the newest picture replaces any still waiting.
    void Post(const Picture& picture, bool textIsOurs);
    // The terminal is ours again after a stop: the writer draws the latest picture anew.
    void Retake();
    // Draws what is waiting, then stops; gives up on a terminal blocked past the deadline.
    void Finish(int timeoutMs);

  private:
    void Run();

    TerminalPainter& painter_;
    std::atomic<bool>& resized_;
    std::function<TerminalSize()> measure_;
    std::atomic<bool>& abandon_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<Picture> slot_, work_;
    bool pending_ = false, pendingTextIsOurs_ = false, stopping_ = false, finished_ = false;
    bool retake_ = false;
    std::thread thread_;
};
