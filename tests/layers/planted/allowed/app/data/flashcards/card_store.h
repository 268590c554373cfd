#pragma once
#include "domain/flashcards/card.h"
#include "domain/notes/note_thing.h"
