#pragma once
#include "domain/notes/note_thing.h"
