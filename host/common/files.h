#pragma once

// The host reads and replaces files with the same functions as the command-line tool.
#include "pv/files.h"
