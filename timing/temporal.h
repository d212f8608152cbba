// The timer tick handler, on interrupt 1Ch.
#pragma once

void Temporal();
