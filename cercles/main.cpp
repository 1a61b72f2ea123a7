/*
 * Runs the circle edition's endless menu loop inside the terminal layer.
 */
#include "cercles/cercles.h"
#include "toolkit/terminal.h"

int main() { return lance_dans_terminal(menu_principal); }
