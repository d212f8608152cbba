// Menu captions, the cursor and the section title.
#pragma once

void Iniciar_Font_G();
void PoneBoton(short x, short y, const char* Titulo);
void PoneCursor(signed char Posicion);
void PoneTituloG(const char* titulo);
