// Polled keys and the key-lock table.
#pragma once

#include "core/game.h"
#include "core/keys.h"

namespace qv {

constexpr int kHoldCursor = 10;   // frames a cursor move locks its key
constexpr int kHoldConfirm = 30;  // frames a confirm, toggle, pause or resume locks its key

bool KeyDown(Game& game, int vk);           // the key query: down now or pressed since the last query
void RefreshKeyLock(Game& game, long long vk);  // frees the entry of a key found up; vk must fit a Byte
void FlushKeys(Game& game);                 // one query of each of the eight bindings, answers dropped

KeyBindings BindingsOf(const GameGlobals& g);              // the eight binding fields as one record
void SetBindings(GameGlobals& g, const KeyBindings& keys);  // and back into the fields

// Locked press: true when the key is down and its entry is ready; the entry
// then locks the key for `holdOff` frames.
bool LockedPress(Game& game, int vk, int holdOff);
// Armed release: arms on a ready press, fires in the frame the armed key is found up.
bool ArmedRelease(Game& game, int vk);

}  // namespace qv
