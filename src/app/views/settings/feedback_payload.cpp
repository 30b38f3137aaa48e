// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/views/settings/feedback_payload.h"

#include <algorithm>

#include "app/components/text/formatters.h"
#include "core/telemetry/problem_report.h"
#include "core/telemetry/report_cleaning.h"
#include "support/path_text.h"

namespace quillmoor::feedback {

// Builds a report's attachment and the preview lines that describe it. build cleans the raw
// diagnostics and the folders first and writes the preview afterwards, because the finding and
// folder lines are taken from what the cleaning kept. largest picks the findings for both the
// diagnostics map and the preview, so the two work from the same selection in the same order.
std::vector<Finding> largest(const std::vector<Finding>& findings) {
    std::vector<Finding> sorted = findings;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Finding& a, const Finding& b) { return a.bytes() > b.bytes(); });
    // The size check lets resize only shorten the list; with fewer than 15 findings it would
    // otherwise pad it with empty ones.
    if (sorted.size() > findingsShown) sorted.resize(findingsShown);
    return sorted;
}

std::map<std::string, std::string> diagnostics(const DeviceInfo& device, std::optional<bool> access,
                                               const std::vector<Finding>& findings) {
    std::map<std::string, std::string> map{{"appVersion", device.appVersion},
                                           {"osVersion", device.osVersion},
                                           {"model", device.model},
                                           {"fullDiskAccess", !access ? "unknown" : (*access ? "on" : "off")}};
    for (const auto& finding : largest(findings)) map["rule." + finding.id()] = std::to_string(finding.bytes());
    return map;
}

namespace {

// "Quillmoor 1.2, Debian GNU/Linux 12, ThinkPad": the version without the zeros the sent value
// pads it with, and no version or model where none is known.
QString systemLine(const DeviceInfo& device, const QString& systemName) {
    // The loop below cuts one ".0" at a time: "12.0.0" becomes "12.0", then "12". "12.10" stays
    // whole because it does not end in ".0". A bare "0" is left over from "0.0" and is treated as
    // no version.
    QString version = displayText(device.osVersion);
    while (version.endsWith(QLatin1String(".0"))) version.chop(2);
    QString line = QStringLiteral("Quillmoor %1, %2").arg(displayText(device.appVersion), systemName);
    if (!version.isEmpty() && version != QLatin1String("0")) line += QLatin1Char(' ') + version;
    if (!device.model.empty() && device.model != "unknown") line += QStringLiteral(", ") + displayText(device.model);
    return line;
}

}  // namespace

Payload build(const Inputs& inputs) {
    const std::vector<Finding> none;
    // Both choices are named objects, so this refers to one of them without copying the findings,
    // and the empty list lives as long as the reference.
    const std::vector<Finding>& findings = inputs.findings ? *inputs.findings : none;
    Payload payload;
    payload.diagnostics = report::feedbackDiagnostics(diagnostics(inputs.device, inputs.access, findings));
    if (inputs.includeFolders && inputs.findings)
        payload.folders = report::feedbackFolders(ProblemReport::topFolders(findings, inputs.home, folderSources));

    QStringList& lines = payload.preview;
    lines << systemLine(inputs.device, inputs.systemName);
    lines << QStringLiteral("Home folder access: ") + (!inputs.access   ? QStringLiteral("Not checked yet")
                                                       : *inputs.access ? QStringLiteral("On")
                                                                        : QStringLiteral("Off"));
    // Only what survived the cleaning is listed: the preview never promises more than is sent.
    QStringList findingLines;
    for (const auto& finding : largest(findings)) {
        // The byte counts come from the findings themselves; the cleaned map only decides which of
        // them are listed.
        if (!payload.diagnostics.contains("rule." + finding.id())) continue;
        findingLines << QStringLiteral("  ") + displayText(finding.rule.name) + QStringLiteral(": ") +
                            formatBytes(finding.bytes());
    }
    // This is also the text when there were findings but the cleaning kept none of their entries.
    if (findingLines.isEmpty()) {
        lines << QStringLiteral("Last scan: no findings yet");
    } else {
        lines << QStringLiteral("Last scan, by category:") << findingLines;
    }
    // The line depends on the option alone, so someone who turned it on before a session was
    // loaded reads "none" instead of missing the line.
    if (inputs.includeFolders) {
        QStringList names;
        for (const auto& name : payload.folders) names << displayText(name);
        lines << QStringLiteral("Folders: ") +
                     (names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")));
    }
    return payload;
}

}  // namespace quillmoor::feedback
