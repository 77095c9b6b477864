// The message of a wait step, asked while a script is recorded.
#pragma once

// Shows the message dialog modally; the typed text is left in Module1::user_input.
void ask_user_message();
