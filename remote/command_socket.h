#pragma once
// Placeholder until the receiver's socket lands.
class CommandSocket {};
