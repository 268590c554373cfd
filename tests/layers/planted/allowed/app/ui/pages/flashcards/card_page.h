#pragma once
#include "domain/notes/note_thing.h"
#include "ui/kit/panel.h"
