#pragma once

void identify_variant();
int check_file(long offset);
