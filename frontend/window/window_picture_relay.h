// Between the program's thread and a display's own pace. The program runs on a thread of its
// own at the emulated 70.086 Hz and hands each picture here; the front end's thread takes the
// newest whenever the display is ready for one (in step with its refresh, with vsync), and
// hands back the keys the user typed. Neither ever waits for the other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "port/front_end.h"

class PictureRelay : public FrontEnd {
  public:
    // The program's side.
    void Show(const Picture& picture) override;
    void PollKeys(Keyboard& keyboard) override;
    void Output(std::string_view text) override;
    // Records the end; then the display goes on (the cursor blinks) until Dismiss.
    int AfterEnd(Machine& pc, int code) override;

    // The front end's side. The newest picture not yet taken, waiting for one up to `wait`.
    bool TakePicture(Picture& picture, std::chrono::milliseconds wait);
    // The user's keys, named as the keyboard names them, handed on at the program's next poll.
    void Push(Keystroke key);
    void PressPause();
    void RaiseBreak();
    // The program's exit code once it has ended.
    std::optional<int> Ended();
    // The front end is done with the display: AfterEnd returns.
    void Dismiss();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Picture waiting_;
    bool fresh_ = false;
    struct Typed {
        bool Pause;  // the Pause key, else Key
        Keystroke Key;
    };
    std::vector<Typed> keys_;
    bool break_ = false;
    std::optional<int> ended_;
    bool dismissed_ = false;
};
