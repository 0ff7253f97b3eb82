/*
 * Declares the one routine that writes the credits, taking no arguments.
 */
#pragma once

void WriteCredits();
