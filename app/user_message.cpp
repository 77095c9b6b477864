/*
 * Runs the one shared input dialog and drops exec()'s result.
 */
#include "app/user_message.h"

#include "shared/dialogs/get_user_input.h"

void ask_user_message() { get_user_input::instance()->exec(); }
