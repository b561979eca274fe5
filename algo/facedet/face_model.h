// The trained face cascade, generated at build time by tools/fdmodel (see its header
// for the word layout). Both tables hold the same model: the first drives scanning
// and tracking, the second the confidence figure.
#pragma once

#include <cstdint>

extern const int32_t face_model_data[];
extern const int32_t face_model_data_chk[];
extern const uint32_t face_model_data_words;
