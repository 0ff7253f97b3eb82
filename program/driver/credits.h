/*
 * Prints the closing credits; a text mode must be set first.
 */
#pragma once

void WriteCredits();
