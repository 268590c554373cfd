#pragma once
#include "ui/kit/panel.h"
#include "domain/notes/note_thing.h"
