#pragma once
#include "data/notes/store.h"
