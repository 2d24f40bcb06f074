/*
 * Turns the steps of a button program into counts and lists of what it defines, and words them for
 * a report. The reader hands each step to Surveyor, which passes it on to note. A button is built
 * up in block_ over many steps and filed when its block ends, while a mask or a sector arrives
 * whole in one step. The counts run on after the lists are full, so the wording takes its totals
 * from the counts.
 */
#include "transfer/program_summary.h"

namespace peltra {

namespace {

constexpr size_t named_numbers = 12;
// The device takes at most 30 bytes of a line at once, then prompts '-' for more.
constexpr unsigned device_line_part = 30;

template <typename Item>
void keep(std::vector<Item>& items, unsigned& count, Item item) {
    // Counted before the size is tested: the 10001st item raises the count to 10001 while the list
    // stays at 10000.
    ++count;
    if (items.size() < kept_definitions) items.push_back(std::move(item));
}

std::string counted(unsigned count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

template <typename Item>
std::string numbers(const std::vector<Item>& items, unsigned count) {
    if (count == 0) return "";
    std::string out = " (";
    for (size_t i = 0; i < items.size() && i < named_numbers; ++i)
        out += (i == 0 ? "" : ", ") + items[i].number;
    // The count decides the ending: 12 items are all named and closed with ")", 13 name the first
    // 12 and end in ", ...)".
    return out + (count > named_numbers ? ", ...)" : ")");
}

class Surveyor : public ProgramHandler {
  public:
    explicit Surveyor(ProgramSummary& summary) : summary_(summary) {}
    bool take(const ProgramStep& step) override {
        summary_.note(step);
        return true;
    }

  private:
    ProgramSummary& summary_;
};

}  // namespace

void ProgramSummary::note(const ProgramStep& step) {
    switch (step.event) {
        case ProgramEvent::button_open:
            block_ = DefinedButton{std::string(step.text), 1, step.line};
            block_open_ = true;
            line_length_ = 0;
            break;
        case ProgramEvent::content:
            // Equality counts a long line once, at its 31st character, however far it runs on.
            if (++line_length_ == device_line_part + 1) ++block_.long_lines;
            break;
        case ProgramEvent::line_end:
            // Counts the line now beginning: from 1, two line ends give 3, and block_end takes one
            // off to leave 2.
            ++block_.lines;
            line_length_ = 0;
            break;
        case ProgramEvent::block_end:
            // The empty line that ends the block ended no line of the button's.
            --block_.lines;
            block_open_ = false;
            last_stored_ = "button " + block_.number + " (line " + std::to_string(step.line) + ")";
            keep(buttons_, button_count_, block_);
            break;
        case ProgramEvent::mask:
            keep(masks_, mask_count_, DefinedMask{std::string(step.text), step.line});
            break;
        case ProgramEvent::sector_end:
            last_stored_ =
                "sector " + std::string(step.text) + " (line " + std::to_string(step.line) + ")";
            keep(sectors_, sector_count_,
                 DefinedSector{std::string(step.text), std::string(step.mask_text), step.line});
            break;
        default:
            break;
    }
}

std::string describe_definitions(const ProgramSummary& summary) {
    return counted(summary.button_count(), "button", "buttons") +
           numbers(summary.buttons(), summary.button_count()) + ", " +
           counted(summary.mask_count(), "mask", "masks") + ", " +
           counted(summary.sector_count(), "sector", "sectors") +
           numbers(summary.sectors(), summary.sector_count());
}

void survey_button_program(TextFile* file, ProgramSummary& summary, FileCheck& check) {
    rewind_file(file);
    Surveyor surveyor(summary);
    read_button_program(file, surveyor, check);
    rewind_file(file);
}

}  // namespace peltra
