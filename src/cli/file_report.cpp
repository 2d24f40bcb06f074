/*
 * Tells each kept diagnostic twice, as a visible line on stderr and with its own text as a JSON
 * event, then gives the count of those left out in both forms.
 */
#include "cli/file_report.h"

#include <cstdio>

#include "cli/json_report.h"
#include "platform/base/cp437.h"

namespace peltra {

void print_diagnostics(const std::string& file, const FileCheck& check) {
    for (const Diagnostic& diagnostic : check.diagnostics()) {
        std::fprintf(stderr, "%s\n", visible_text(format_diagnostic(file, diagnostic)).c_str());
        report_diagnostic(file, diagnostic);
    }
    if (check.left_out() > 0) {
        std::fprintf(stderr, "%s: %u more problems not shown\n", visible_text(file).c_str(),
                     check.left_out());
        report_diagnostics_left_out(file, check.left_out());
    }
}

}  // namespace peltra
