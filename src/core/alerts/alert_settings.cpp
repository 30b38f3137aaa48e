// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/alerts/alert_settings.h"

namespace quillmoor {

// Turns the two alert records into JSON and back. Both readers start from a default-constructed
// record and overwrite a field when its key is present, so a record written without some key still
// loads. An exception abandons the whole record, so a caller does not receive a half-read one.
Json AlertSettings::toJson() const {
    return Json{
        {"thresholdPercent", thresholdPercent}, {"leftoversAfterTrash", leftoversAfterTrash}, {"weekly", weekly}};
}

AlertSettings AlertSettings::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("Alert settings are not a JSON object.");
    AlertSettings settings;
    if (const Json* value = json::optional(json, "thresholdPercent")) {
        // Stored by other versions as a plain number: a whole double is accepted, 10.5 is not.
        if (value->is_number_float()) {
            const double number = value->get<double>();
            if (number != static_cast<double>(static_cast<std::int64_t>(number)))
                throw DecodingError("thresholdPercent is not a whole number.");
            settings.thresholdPercent = static_cast<std::int64_t>(number);
        } else {
            // Whatever is not stored as a floating-point number comes here, so asInt64 judges
            // integers as well as strings and other wrong types.
            settings.thresholdPercent = json::asInt64(*value, "thresholdPercent");
        }
    }
    if (const Json* value = json::optional(json, "leftoversAfterTrash"))
        settings.leftoversAfterTrash = json::asBool(*value, "leftoversAfterTrash");
    if (const Json* value = json::optional(json, "weekly")) settings.weekly = json::asBool(*value, "weekly");
    return settings;
}

Json LowDiskState::toJson() const {
    return Json{{"armed", armed}};
}

LowDiskState LowDiskState::fromJson(const Json& json) {
    if (!json.is_object()) throw DecodingError("The low-disk state is not a JSON object.");
    LowDiskState state;
    // With no usable "armed" the record keeps its initial true, so the first drop below the
    // threshold still raises the alert.
    if (const Json* value = json::optional(json, "armed")) state.armed = json::asBool(*value, "armed");
    return state;
}

}  // namespace quillmoor
