/*
 * Each record starts with an empty JSON object, ready to be filled.
 */
#include "commonparam.h"

CommonParam::CommonParam() = default;
