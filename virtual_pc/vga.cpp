#include "virtual_pc/vga.h"

#include <cstring>

namespace {

constexpr uint16_t DacWriteAddress = 0x3C8;
constexpr uint16_t DacData = 0x3C9;
constexpr uint16_t InputStatus1 = 0x3DA;
constexpr uint16_t InputStatus1Mono = 0x3BA;

// The adapter's power-on 256-colour table: 16 text colours, a 16-step grey scale, then 24 hues
// around the colour circle at three saturations and three intensities, then 8 blacks.
std::array<uint8_t, 768> MakeDefaultPalette() {
    std::array<uint8_t, 768> p{};
    auto set = [&p](int i, int r, int g, int b) {
        p[i * 3] = uint8_t(r);
        p[i * 3 + 1] = uint8_t(g);
        p[i * 3 + 2] = uint8_t(b);
    };
    for (int i = 0; i < 16; ++i) {
        int r = (i & 4) ? 42 : 0, g = (i & 2) ? 42 : 0, b = (i & 1) ? 42 : 0;
        if (i == 6) g = 21;  // brown, not dark yellow
        if (i & 8) r += 21, g += 21, b += 21;
        set(i, r, g, b);
    }
    const int greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) set(16 + i, greys[i], greys[i], greys[i]);
    // Component levels low..high for each intensity and saturation.
    const int levels[3][3][5] = {{{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
                                 {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
                                 {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
    int index = 32;
    for (const auto& intensity : levels) {
        for (const auto& l : intensity) {
            // Blue to magenta to red to yellow to green to cyan and back towards blue.
            for (int h = 0; h < 24; ++h) {
                int step = h % 4, side = h / 4;
                int up = l[step], down = l[4 - step], lo = l[0], hi = l[4];
                int r = 0, g = 0, b = 0;
                switch (side) {
                    case 0:
                        r = up, g = lo, b = hi;
                        break;
                    case 1:
                        r = hi, g = lo, b = down;
                        break;
                    case 2:
                        r = hi, g = up, b = lo;
                        break;
                    case 3:
                        r = down, g = hi, b = lo;
                        break;
                    case 4:
                        r = lo, g = hi, b = up;
                        break;
                    default:
                        r = lo, g = down, b = hi;
                        break;
                }
                set(index++, r, g, b);
            }
        }
    }
    return p;  // 248..255 stay black
}

// What the BIOS keeps of each standard mode in its data area: the text window (columns, and
// rows - 1) and the character height. The text modes are the VGA's 400-line ones.
struct ModeWindow {
    uint8_t Mode, Columns, LastRow, CharHeight;
};
constexpr ModeWindow ModeWindows[] = {
    {0x00, 40, 24, 16}, {0x01, 40, 24, 16}, {0x02, 80, 24, 16}, {0x03, 80, 24, 16},
    {0x04, 40, 24, 8},  {0x05, 40, 24, 8},  {0x06, 80, 24, 8},  {0x07, 80, 24, 16},
    {0x0D, 40, 24, 8},  {0x0E, 80, 24, 8},  {0x0F, 80, 24, 14}, {0x10, 80, 24, 14},
    {0x11, 80, 29, 16}, {0x12, 80, 29, 16}, {0x13, 40, 24, 8},
};
ModeWindow WindowOf(uint8_t mode) {
    for (const ModeWindow& w : ModeWindows)
        if (w.Mode == mode) return w;
    return {mode, 80, 24, 16};
}

}  // namespace

const std::array<uint8_t, 768>& Vga::DefaultPalette() {
    static const std::array<uint8_t, 768> palette = MakeDefaultPalette();
    return palette;
}

Vga::Vga(Memory& memory, Clock& clock) : memory_(memory), clock_(clock) {
    dac_ = DefaultPalette();
    // Power-on state of the BIOS: colour text mode 3, screen blank.
    SetMode(3);
    // Start just after a retrace, so that time 0 belongs to refresh 0.
    clock_.SleepUntil(RetraceLength);
    delivered_ = -1;
    written_ = true;
}

bool Vga::RetraceAt(int64_t time) const {
    return time % RefreshPeriod < RetraceLength;
}

int64_t Vga::NextEdgeAfter(int64_t time) const {
    int64_t start = time - time % RefreshPeriod;
    if (time < start + RetraceLength) return start + RetraceLength;
    return start + RefreshPeriod;
}

void Vga::SetMode(uint8_t mode) {
    CatchUp();
    // The mode set takes longer than a blanking interval: what is in display memory is shown
    // once more before the adapter is reprogrammed.
    if (written_ && delivered_ >= 0) {
        int64_t now = clock_.Now();
        int64_t next = (now - RetraceLength) / RefreshPeriod + 1;
        clock_.SleepUntil(next * RefreshPeriod + RetraceLength);
        CatchUp();
    }
    if (OnModeSet) OnModeSet(mode);
    bool clear = !(mode & 0x80);
    mode &= 0x7F;
    bool graphics = mode == 0x13;
    ModeWindow window = WindowOf(mode);
    memory_[BiosData::VideoMode] = mode;
    memory_.SetWord(BiosData::Columns, window.Columns);
    memory_[BiosData::LastRow] = window.LastRow;
    memory_.SetWord(BiosData::CharHeight, window.CharHeight);
    memory_.SetWord(BiosData::PageStart, 0);
    memory_[BiosData::ActivePage] = 0;
    for (uint32_t page = 0; page < 8; ++page) memory_.SetWord(BiosData::CursorColumn + page * 2, 0);
    memory_.SetWord(BiosData::CursorShape, graphics ? 0x2000 : 0x0607);
    if (clear) {
        if (graphics) {
            std::memset(memory_.At(GraphicsMemory), 0, 0x10000);
        } else {
            uint32_t base = TextBase(mode);
            for (uint32_t i = 0; i < 0x8000; i += 2) memory_.SetWord(base + i, 0x0720);
        }
    }
    dac_ = DefaultPalette();
    dacWriteIndex_ = 0;
    dacComponent_ = 0;
    written_ = true;
}

uint8_t Vga::In(uint16_t port) {
    if (port != InputStatus1 && port != InputStatus1Mono) return 0xFF;
    int64_t now = clock_.Now();
    bool retrace = RetraceAt(now);
    if (havePreviousStatus_ && retrace == previousRetrace_) {
        // Polling would only see the same value again: sleep to the next edge instead.
        clock_.SleepUntil(NextEdgeAfter(now));
        retrace = !previousRetrace_;
    }
    havePreviousStatus_ = true;
    previousRetrace_ = retrace;
    CatchUp();
    // Bit 3: vertical retrace. Bit 0 (display disabled) is set with it.
    return retrace ? 0x09 : 0x00;
}

void Vga::Out(uint16_t port, uint8_t value) {
    if (port == DacWriteAddress) {
        dacWriteIndex_ = value;
        dacComponent_ = 0;
    } else if (port == DacData) {
        CatchUp();
        dac_[dacWriteIndex_ * 3 + dacComponent_] = value & 0x3F;  // a six-bit DAC
        if (++dacComponent_ == 3) {
            dacComponent_ = 0;
            ++dacWriteIndex_;
        }
        written_ = true;
    }
}

void Vga::ShowNow() {
    CatchUp();
    if (!written_) return;
    int64_t now = clock_.Now();
    Deliver(now < RetraceLength ? 0 : (now - RetraceLength) / RefreshPeriod + 1);
}

void Vga::DisplayWritten() {
    CatchUp();
    written_ = true;
}

void Vga::CatchUp() {
    int64_t now = clock_.Now();
    if (now < RetraceLength) return;
    int64_t latest = (now - RetraceLength) / RefreshPeriod;
    if (latest <= delivered_) return;
    Deliver(latest);
}

void Vga::Deliver(int64_t refresh) {
    delivered_ = refresh;
    Snapshot(picture_);
    picture_.Refresh = uint64_t(refresh);
    picture_.Fresh = written_;
    written_ = false;
    if (OnRefresh) OnRefresh(picture_);
}

void Vga::Snapshot(Picture& picture) const {
    uint8_t mode = Mode();
    picture.Mode = mode;
    picture.Graphics = mode == 0x13;
    picture.Dac = dac_;
    if (picture.Graphics) {
        std::memcpy(picture.Pixels.data(), memory_.At(GraphicsMemory), picture.Pixels.size());
    } else {
        uint32_t base = TextBase(mode);
        std::memcpy(picture.Text.data(), memory_.At(base), picture.Text.size());
    }
    picture.Columns = uint8_t(memory_.Word(BiosData::Columns));
    picture.CursorColumn = memory_[BiosData::CursorColumn];
    picture.CursorRow = memory_[BiosData::CursorRow];
    picture.CursorVisible = !(memory_.Word(BiosData::CursorShape) & 0x2000);
}
