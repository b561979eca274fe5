/*
 * Turns a JSON document into text, leaving non-ASCII characters unescaped.
 */
#include "host/json_out.h"

std::string JsonText(const Json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"; }
