; PALETA.COM: the load of the magazine's idle menu, for a DOS emulator to run
; beside the web viewer. A 640 x 480 x 256 picture (VESA mode 101h) whose
; colours 1 to 192 turn by one on every timer tick, as the menu's plasma does,
; until a key; the CPU halts between ticks. Assembled by bench/web/measure.sh:
;   nasm -f bin -o PALETA.COM paleta.asm

        cpu 8086
        org 100h

RING    equ 192                 ; colours that turn: 1 to 192

start:
        mov ax, 4F02h           ; VESA: set mode 101h, 640 x 480 x 256
        mov bx, 0101h
        int 10h
        cmp ax, 004Fh
        jne no_vesa

        ; The picture: bands of the ring's colours across the 307,200
        ; pixels, in the five 64 KiB windows of video memory.
        mov ax, 0A000h
        mov es, ax
        xor dx, dx              ; window
draw_window:
        push dx
        mov ax, 4F05h           ; VESA: set window A's position
        xor bx, bx
        int 10h
        pop dx
        xor di, di
draw_pixel:
        mov ax, di
        mov cl, 7
        shr ax, cl
        add al, dl
        add al, dl
        xor ah, ah
        mov bl, RING
        div bl
        mov al, ah
        inc al                  ; 1 to 192
        stosb
        test di, di
        jnz draw_pixel
        inc dx
        cmp dx, 5
        jb draw_window

        ; The ring's colours: a ramp through red, green and blue.
        mov di, ring
        xor cx, cx
make_ring:
        mov al, cl
        and al, 63
        mov [di], al            ; red
        mov al, cl
        shr al, 1
        mov [di + 1], al        ; green
        mov al, 63
        sub al, [di]
        mov [di + 2], al        ; blue
        add di, 3
        inc cx
        cmp cx, RING
        jb make_ring

        call load_ring
        xor ax, ax
        mov es, ax
        mov bx, [es:046Ch]      ; the BIOS tick count
wait_tick:
        hlt                     ; until the next interrupt
        mov ah, 1               ; a key waiting?
        int 16h
        jnz done
        mov ax, [es:046Ch]
        cmp ax, bx
        je wait_tick
        mov bx, ax
        call turn_ring
        call load_ring
        jmp wait_tick

done:
        xor ah, ah              ; take the key
        int 16h
        mov ax, 0003h           ; back to the text mode
        int 10h
        ret

no_vesa:
        mov dx, no_vesa_text
        mov ah, 9
        int 21h
        ret

; The first colour's three values go to the end, the rest move up one.
turn_ring:
        push es
        push ds
        pop es
        mov si, ring
        lodsw
        mov dx, ax
        lodsb
        mov bl, al
        mov di, ring
        mov cx, 3 * (RING - 1)
        rep movsb
        mov ax, dx
        stosw
        mov al, bl
        stosb
        pop es
        ret

; Colours 1 to 192 into the DAC: index to 3C8h, then three values each to 3C9h.
load_ring:
        mov dx, 3C8h
        mov al, 1
        out dx, al
        inc dx
        mov si, ring
        mov cx, 3 * RING
load_value:
        lodsb
        out dx, al
        loop load_value
        ret

no_vesa_text db "PALETA needs a VESA 640 x 480 x 256 mode", 13, 10, "$"

ring:   times 3 * RING db 0
