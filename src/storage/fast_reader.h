#pragma once

// A quicker reader for the files the program writes itself (workspace.json and the named
// macros), which at 20,000 actions are megabytes of JSON. It builds the actions straight from
// the parser's events instead of through a document tree first.
//
// It only takes the plain form the writers produce: exact lower-case keys, each once, values
// of the exact kind their field holds, no nulls, no keys it does not know and nothing after the
// document but white space. On anything else it gives up and returns nothing, and the caller
// reads the bytes with the general JSON reader, which then decides, with its own messages, what
// the file means. So both readers agree on every input this one accepts.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "timeline/timeline.h"

namespace storage {

struct PlainDocument {
    std::optional<std::int64_t> version;
    std::optional<std::string> name;
    std::optional<timeline::Timeline> events;
    std::optional<std::map<std::string, double, std::less<>>> settings;
};

enum DocumentKey : unsigned {
    VersionKey = 1,
    NameKey = 2,
    EventsKey = 4,
    SettingsKey = 8,
};

// The document when `bytes` hold one object in the plain form whose top-level keys are among
// `allowedKeys` (a mask of DocumentKey), with only JSON white space around it; nothing
// otherwise.
std::optional<PlainDocument> readPlainDocument(std::string_view bytes, unsigned allowedKeys);

}  // namespace storage
