#pragma once

#include <pv/bytes.h>
